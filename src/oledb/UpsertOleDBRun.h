#pragma once

#include "common/HeldRows.h"
#include "common/RowFilter.h"
#include "oledb/OleDBTarget.h"

/// One run of upsertOleDB: gathers a block of rows, has it written, and hands its rows on one by one.
/// A row that is not written leaves at once, before those of its block.
class UpsertOleDBRun {
public:
    explicit UpsertOleDBRun(ActionUpsertOleDB& action) : action(action) {}

    /// Returns true at the end of the run. So do the private functions.
    bool step();
    /// The last commit, and the release of the connection. Returns true when that commit fails.
    bool closeTarget();

private:
    bool setUpOutput(const OneRow& row);
    bool openTarget(const OneRow& row);
    bool fillBlock(const OneRow* row);
    bool writeBlock();
    bool emitRow();
    bool passRow(const OneRow& row, Cell status);
    Cell* outputCells(Cell status);

    ActionUpsertOleDB& action;
    RowFilter filter;
    bool isOutputSetUp = false;
    bool isTargetSetUp = false;
    bool statusColumnPresent = false;
    /// Null until a row is to be written, and after the end.
    std::unique_ptr<OleDBTarget> target;

    HeldRows pendingRows;
    /// Of the pending rows, from the writing of their block until the step after the last has left.
    std::vector<Cell> statuses;
    int emitIndex = 0;
    bool endOfInput = false;
};

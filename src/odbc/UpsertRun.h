#pragma once

#include "common/HeldRows.h"
#include "common/RowFilter.h"
#include "odbc/UpsertTarget.h"

/// One run of upsertODBC: gathers a block of rows, has it written, and hands its rows on one by one.
class UpsertRun {
public:
    explicit UpsertRun(ActionUpsertODBC& action) : action(action) {}

    /// Returns true at the end of the run. So do the private functions.
    bool step();

    quint64 rowsProcessed = 0;

private:
    bool setUp(const OneRow& row);
    bool fillBlock(const OneRow* row);
    bool executeBlock();
    bool emitRow();
    bool skipRow(const OneRow& row);
    OneRow& outputRow(Cell status);
    bool finish();

    ActionUpsertODBC& action;
    bool isSetUp = false;
    UpsertColumns columns;
    RowFilter filter;
    /// Null when the graph runs without database writes, and after the end.
    std::unique_ptr<UpsertTarget> target;

    HeldRows block;
    /// Set from the execution of the block until the step after its last row has left.
    Cell blockStatus = nullptr;
    int nextRowToEmit = 0;
    bool inputEnded = false;
};

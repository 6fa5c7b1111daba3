#pragma once

#include "common/RowFilter.h"
#include "common/UncommittedRows.h"
#include "oledb/OleDBTarget.h"

/// One run of upsertOleDB: gathers a block of rows and has it written. Its rows go on once the database holds
/// them: at once in auto-commit mode, else when their transaction has been committed. A row that is not
/// written leaves at once, before those that wait.
class UpsertOleDBRun : public ReleasingRun {
public:
    explicit UpsertOleDBRun(ActionUpsertOleDB& action) : ReleasingRun(action), action(action) {}

    /// Returns true at the end of the run. So do the private functions.
    bool step();
    /// The last commit, and the release of the connection. Returns true when that commit fails. Without
    /// `commits` the transaction is rolled back: its rows could not go on.
    bool closeTarget(bool commits);

private:
    bool setUpOutput(const OneRow& row);
    /// The input's columns, with the status column.
    void describeOutput(const OneRow& row);
    bool openTarget(const OneRow& row);
    bool fillBlock(const OneRow* row);
    bool writeBlock();
    bool finishInput();
    bool endTransaction();
    int statusColumn() const override;
    bool passRow(const OneRow& row, Cell status);
    Cell* outputCells(Cell status);

    ActionUpsertOleDB& action;
    RowFilter filter;
    bool isOutputSetUp = false;
    bool isTargetSetUp = false;
    bool statusColumnPresent = false;
    /// Null until a row is to be written, and after the end.
    std::unique_ptr<OleDBTarget> target;

    bool endOfInput = false;
};

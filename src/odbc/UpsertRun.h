#pragma once

#include "common/RowFilter.h"
#include "common/UncommittedRows.h"
#include "odbc/UpsertTarget.h"

/// One run of upsertODBC: gathers a block of rows and has it written. Its rows go on once the database holds
/// them: at once in auto-commit mode, else when their transaction has been committed.
class UpsertRun : public ReleasingRun {
public:
    explicit UpsertRun(ActionUpsertODBC& action) : ReleasingRun(action), action(action) {}

    /// Returns true at the end of the run. So do the private functions.
    bool step();

    quint64 rowsProcessed = 0;

private:
    bool setUp(const OneRow& row);
    /// An input without rows still gives the output its columns, when the settings fit them.
    void describeWithoutRows();
    bool fillBlock(const OneRow* row);
    bool executeBlock();
    bool settleBlock();
    bool finishInput();
    bool failTransaction();
    int statusColumn() const override;
    bool skipRow(const OneRow& row);
    OneRow& outputRow(Cell status);

    ActionUpsertODBC& action;
    bool isSetUp = false;
    UpsertColumns columns;
    RowFilter filter;
    /// Null when the graph runs without database writes, and after the end.
    std::unique_ptr<UpsertTarget> target;
};

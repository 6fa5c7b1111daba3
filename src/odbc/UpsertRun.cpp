#include "odbc/UpsertRun.h"

#include "common/Cells.h"

bool UpsertRun::step()
{
    if (rows.isReleasing() && handOnNext())
        return false;
    if (hasEnded || !action.isRunning())
        return true;
    const OneRow* row = action.getNextRowFromInPin(0);
    if (!std::exchange(isSetUp, true) && (!row || setUp(*row))) {
        if (!row)
            describeWithoutRows();
        return true;
    }
    return fillBlock(row);
}

void UpsertRun::describeWithoutRows()
{
    const PinOutMetaData* input = action.columnsOnInPin(0);
    if (!action.isRunning() || !input || input->names.isEmpty())
        return;
    OneRow columnsOnly;
    columnsOnly.copyMeta(*input);
    // Nothing is written, so nothing is refused: a setting that the columns do not fit leaves them unknown.
    if (UpsertColumns chosen; chosen.select(action, columnsOnly).isEmpty())
        action.getOutputRowForOutputPin(0)->copyMeta(chosen.describeUpsertOutput(action, columnsOnly));
}

bool UpsertRun::setUp(const OneRow& row)
{
    // The columns come first: a graph that cannot run must not get as far as executing SQLInit.
    if (!action.writeAllRows && filter.setUp(row, action.testCol, action.testValue))
        return action.fail("\nERROR upsertODBC: cannot find column '" + action.testCol + "' to test\n");
    if (columns.choose(action, row))
        return true;
    action.getOutputRowForOutputPin(0)->copyMeta(columns.describeUpsertOutput(action, row));
    rows.setUp(
        row, columns.outputColumns,
        action.globalParameters->workingDir() +
            QString("/UpsertODBCTmp%1-%2.tmp").arg(MainUI::getNearUniqueRandomID()).arg(action.getIdx()));
    if (action.globalParameters->skipDatabaseWrites)
        return false;
    target = std::make_unique<UpsertTarget>(action, columns);
    return target->open(row);
}

bool UpsertRun::fillBlock(const OneRow* row)
{
    for (; row; row = action.getNextRowFromInPin(0)) {
        if (!target || filter.skips(*row))
            return skipRow(*row);
        rows.hold(*row);
        if (action.deferringFailure([&] { return target->add(*row); })
                ? failTransaction()
                : rows.unsettled() == action.rowSetBufferSize && executeBlock())
            return handOn();
    }
    // After a failure or a stop upstream nothing more is written, and closing the run rolls back.
    return !action.isRunning() || finishInput();
}

/// Returns true when rows are to go on, or the run is over.
bool UpsertRun::executeBlock()
{
    if (settleBlock())
        return true;
    if (action.commitInterval == 0)
        return release(false);
    if (!target->isCommitDue())
        return false;
    return action.deferringFailure([&] { return target->commitDue(); }) ? failTransaction() : release(false);
}

/// Has the block written and gives its rows their status. True when the run is over.
bool UpsertRun::settleBlock()
{
    rowsProcessed += rows.unsettled();
    const Cell status = action.deferringFailure([&] { return target->executeBlock(); });
    if (!status)
        return failTransaction();
    return !rows.settle(action, status);
}

bool UpsertRun::finishInput()
{
    if (rows.unsettled() > 0 && settleBlock())
        return handOn();
    hasEnded = true;
    if (!target)
        return handOn();
    if (action.deferringFailure([&] { return target->commitLast(); }))
        return failTransaction() && handOn();
    // The rows are committed, whatever the closing statement does.
    action.deferringFailure([&] { return target->closeSession(); });
    target.reset();
    return release(false) && handOn();
}

/// Rolls back, and has the rows of the transaction go on as ERROR before the run fails.
bool UpsertRun::failTransaction()
{
    target.reset();
    return release(true);
}

int UpsertRun::statusColumn() const
{
    return int(columns.outputColumns.size());
}

bool UpsertRun::skipRow(const OneRow& row)
{
    Cell* cell = outputRow(statusCells::skipped).getAllColForWrite();
    for (int column : std::as_const(columns.outputColumns))
        *cell++ = row.cell(column);
    return false;
}

/// The row that this step hands on, with its status set.
OneRow& UpsertRun::outputRow(Cell status)
{
    action.setRowReadyForOutput(0);
    OneRow& output = *action.getOutputRowForOutputPin(0);
    output.getAllColForWrite()[columns.outputColumns.size()] = status;
    return output;
}

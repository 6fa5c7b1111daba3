#include "oledb/UpsertOleDBRun.h"

#include "common/Cells.h"

#include <QMutex>

namespace {

/// No two writers of the process commit and release at the same time.
QMutex upsertOleDBMutex;

} // namespace

bool UpsertOleDBRun::step()
{
    if (!statuses.empty()) {
        if (emitIndex < pendingRows.size())
            return emitRow();
        pendingRows.clear();
        statuses.clear();
    }
    const OneRow* row = action.getNextRowFromInPin(0);
    if (!std::exchange(isOutputSetUp, true) && (!row || setUpOutput(*row)))
        return true;
    return fillBlock(row);
}

bool UpsertOleDBRun::setUpOutput(const OneRow& row)
{
    if (!action.writeAllRows && filter.setUp(row, action.testCol, action.testValue))
        return action.fail("\nERROR upsertOleDB: cannot find column '" + action.testCol + "' to test\n");
    OneRow& output = *action.getOutputRowForOutputPin(0);
    output.copyFrom(row);
    statusColumnPresent = !action.isBulkStatementMode() || action.statusMode != ActionUpsertOleDB::NoStatus;
    if (statusColumnPresent)
        output.addColumn(action.statusName);
    // A row that leaves unwritten overtakes the rows that wait in its block, unless it ends the run.
    const bool rowsCanLeaveUnwritten =
        filter.isActive() || action.errorMode != ActionUpsertOleDB::AbortAlways;
    if (rowsCanLeaveUnwritten && action.rowSetBufferSize >= 2)
        output.setSortInfos({});
    pendingRows.setUp(row);
    return false;
}

bool UpsertOleDBRun::openTarget(const OneRow& row)
{
    BoundColumns columns;
    if (columns.choose(action, row))
        return true;
    if (action.globalParameters->skipDatabaseWrites)
        return false;
    target = std::make_unique<OleDBTarget>(action, std::move(columns));
    return target->open(row);
}

bool UpsertOleDBRun::fillBlock(const OneRow* row)
{
    for (; row; row = action.getNextRowFromInPin(0)) {
        if (filter.skips(*row))
            return passRow(*row, statusCells::skipped);
        if (!std::exchange(isTargetSetUp, true) && openTarget(*row))
            return true;
        if (const Cell refusal = target ? target->add(*row) : Cell(statusCells::skipped))
            return passRow(*row, refusal);
        pendingRows.append(*row);
        if (pendingRows.size() == action.rowSetBufferSize)
            return writeBlock();
    }
    // After a failure or a stop the rows that wait are not written.
    endOfInput = true;
    return !action.isRunning() || pendingRows.size() == 0 || writeBlock();
}

bool UpsertOleDBRun::writeBlock()
{
    emitIndex = 0;
    statuses.assign(pendingRows.size(), statusCells::noStatus);
    return target->write(statuses) || target->commitIfDue(endOfInput) || emitRow();
}

bool UpsertOleDBRun::emitRow()
{
    pendingRows.restore(emitIndex, outputCells(statuses[emitIndex]));
    if (++emitIndex < pendingRows.size() || !endOfInput)
        return false;
    closeTarget();
    return true;
}

bool UpsertOleDBRun::passRow(const OneRow& row, Cell status)
{
    std::copy_n(row.getAllCol(), row.numberOfColumns(), outputCells(status));
    return action.hasError;
}

/// The cells of the row that this step hands on, with its status set.
Cell* UpsertOleDBRun::outputCells(Cell status)
{
    action.setRowReadyForOutput(0);
    OneRow& output = *action.getOutputRowForOutputPin(0);
    if (statusColumnPresent)
        output.getAllColForWrite()[output.numberOfColumns() - 1] = status;
    return output.getAllColForWrite();
}

bool UpsertOleDBRun::closeTarget()
{
    const QMutexLocker lock(&upsertOleDBMutex);
    const std::unique_ptr<OleDBTarget> closing = std::move(target);
    return closing && closing->finish();
}

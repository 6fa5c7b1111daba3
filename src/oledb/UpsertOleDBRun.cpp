#include "oledb/UpsertOleDBRun.h"

#include "common/Cells.h"

#include <QMutex>

#include <numeric>

namespace {

/// No two writers of the process commit and release at the same time.
QMutex upsertOleDBMutex;

} // namespace

bool UpsertOleDBRun::step()
{
    if (rows.isReleasing() && handOnNext())
        return false;
    if (hasEnded || !action.isRunning())
        return true;
    const OneRow* row = action.getNextRowFromInPin(0);
    if (!std::exchange(isOutputSetUp, true) && (!row || setUpOutput(*row))) {
        // Nothing is written then, but the output still has its columns.
        if (const PinOutMetaData* columns = action.columnsOnInPin(0);
            !row && action.isRunning() && columns && !columns->names.isEmpty()) {
            OneRow columnsOnly;
            columnsOnly.copyMeta(*columns);
            describeOutput(columnsOnly);
        }
        return true;
    }
    return fillBlock(row);
}

bool UpsertOleDBRun::setUpOutput(const OneRow& row)
{
    if (!action.writeAllRows && filter.setUp(row, action.testCol, action.testValue))
        return action.fail("\nERROR upsertOleDB: cannot find column '" + action.testCol + "' to test\n");
    describeOutput(row);
    QVector<int> columns(row.numberOfColumns());
    std::iota(columns.begin(), columns.end(), 0);
    rows.setUp(
        row, columns,
        action.globalParameters->workingDir() +
            QString("/UpsertOleDBTmp%1-%2.tmp").arg(MainUI::getNearUniqueRandomID()).arg(action.getIdx()));
    return false;
}

void UpsertOleDBRun::describeOutput(const OneRow& row)
{
    OneRow& output = *action.getOutputRowForOutputPin(0);
    output.copyFrom(row);
    statusColumnPresent = !action.isBulkStatementMode() || action.statusMode != ActionUpsertOleDB::NoStatus;
    if (statusColumnPresent)
        output.addColumn(action.statusName);
    // A row that leaves unwritten overtakes the rows that wait in its block or for their commit, unless it
    // ends the run.
    const bool rowsCanLeaveUnwritten =
        filter.isActive() || action.errorMode != ActionUpsertOleDB::AbortAlways;
    if (rowsCanLeaveUnwritten && std::max(action.rowSetBufferSize, action.commitInterval) >= 2)
        output.setSortInfos({});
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
        if (!target)
            return passRow(*row, statusCells::skipped);
        if (const Cell refusal = action.deferringFailure([&] { return target->add(*row); })) {
            // A refusal that ends the run overtakes nothing: it goes on after the rows before it, those of
            // its block unwritten.
            if (action.hasError) {
                rows.hold(*row);
                std::vector<Cell> statuses(rows.unsettled(), statusCells::error);
                statuses.back() = refusal;
                return !rows.settle(action, statuses) || (endTransaction() && handOn());
            }
            return passRow(*row, refusal);
        }
        rows.hold(*row);
        if (rows.unsettled() == action.rowSetBufferSize && writeBlock())
            return handOn();
    }
    // After a failure or a stop upstream the rows that wait are not written.
    return !action.isRunning() || finishInput();
}

/// Returns true when rows are to go on, or the run is over.
bool UpsertOleDBRun::writeBlock()
{
    std::vector<Cell> statuses(rows.unsettled(), statusCells::noStatus);
    const bool failed = action.deferringFailure([&] { return target->write(statuses); });
    // What the provider has not told of a block that failed is not written.
    if (failed)
        std::ranges::replace(statuses, Cell(statusCells::noStatus), Cell(statusCells::error));
    if (!rows.settle(action, statuses))
        return true;
    if (failed)
        return endTransaction();
    if (endOfInput)
        return false;
    if (action.commitInterval == 0)
        return release(false);
    if (!target->isCommitDue())
        return false;
    if (action.deferringFailure([&] { return target->commit(); })) {
        closeTarget(false);
        return release(true);
    }
    // The rows are committed, even where the next transaction cannot begin, which ends the run.
    hasEnded = action.deferringFailure([&] { return target->beginNextTransaction(); });
    return release(false);
}

bool UpsertOleDBRun::finishInput()
{
    endOfInput = true;
    if (rows.unsettled() > 0 && writeBlock())
        return handOn();
    return endTransaction() && handOn();
}

/// The last commit, as at every end of a run; the rows go on as OK only when it has worked.
bool UpsertOleDBRun::endTransaction()
{
    hasEnded = true;
    return release(action.deferringFailure([&] { return closeTarget(true); }));
}

int UpsertOleDBRun::statusColumn() const
{
    return statusColumnPresent ? action.getOutputRowForOutputPin(0)->numberOfColumns() - 1 : -1;
}

bool UpsertOleDBRun::passRow(const OneRow& row, Cell status)
{
    std::copy_n(row.getAllCol(), row.numberOfColumns(), outputCells(status));
    return false;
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

bool UpsertOleDBRun::closeTarget(bool commits)
{
    const QMutexLocker lock(&upsertOleDBMutex);
    const std::unique_ptr<OleDBTarget> closing = std::move(target);
    return closing && closing->finish(commits);
}

/*
 * Sends rows to a table in blocks, either as pending inserts in an open rowset or as parameter
 * records for a statement; insertsIntoRowset picks the way. The path of a row is add, which lays
 * it out in paramBuffer, then write, which sends the block, sets the statuses and feeds the
 * counters behind isCommitDue. After a commit, beginNextTransaction has to come before further
 * rows are written, and finish comes last. In the methods defined here, a bool result of true
 * means that the run ends.
 */
#include "oledb/OleDBTarget.h"

#include "common/Cells.h"

namespace {

Cell statusOf(HRESULT result)
{
    return isWriteError(result) ? Cell(statusCells::error) : statusCells::ok;
}

} // namespace

OleDBTarget::OleDBTarget(ActionUpsertOleDB& action, BoundColumns columns)
    : action(action), columns(std::move(columns)), errors(action), effectiveOperation(action.operation),
      expandedTable(action.expandString(action.table))
{
}

// hAccessor is a bare handle that no member's destructor gives back, so the table is closed while
// accessor is still there to release it.
OleDBTarget::~OleDBTarget()
{
    closeTable();
}

Cell OleDBTarget::add(const OneRow& row)
{
    // For a statement the records lie rowSize apart: with a rowSize of 48 and two records held,
    // the third starts at byte 96. For a rowset recordsInBuffer stays 0, and each row uses the one
    // record again.
    unsigned char* paramCursor = paramBuffer.data() + recordsInBuffer * record.rowSize;
    if (const auto overflow = record.fill(row, paramCursor))
        return refuseTooLong(row, *overflow);
    if (!insertsIntoRowset()) {
        ++recordsInBuffer;
        return nullptr;
    }
    // The row stays pending in the rowset until updateRowset sends it with the rest of its block.
    const HRESULT result = rowsetChange->InsertRow(DB_NULL_HCHAPTER, hAccessor, paramCursor, nullptr);
    errors.endsRun(result, 601);
    return FAILED(result) ? Cell(statusCells::error) : nullptr;
}

Cell OleDBTarget::refuseTooLong(const OneRow& row, ParameterRecord::Overflow overflow)
{
    const QString& name = row.colName(overflow.inputColumn);
    // A text beyond the table's own limit is noted as such. One that only outgrows the record's
    // room fails the action, because a larger minimum column size would make it fit.
    if (overflow.exceedsTable)
        errors.noteTooLong(name, rowsProcessed + 1);
    else
        action.fail(QString("ERROR: the column '%2' on row %1 is too big.Please increase the parameter "
                            "'Minimum column size in byte (for String Columns)' to get rid of this error.")
                        .arg(QString::number(rowsProcessed + 1), name));
    return statusCells::tooLong;
}

bool OleDBTarget::write(std::span<Cell> statuses)
{
    // Only the position for the next add goes back; the records stay in place for the calls below.
    // The number of rows sent comes from statuses, which needs one entry for each row added since
    // the last write.
    recordsInBuffer = 0;
    if (insertsIntoRowset())
        return updateRowset(statuses);
    return action.rowSetBufferSize < 2 ? executeRow(statuses.front()) : executeBlock(statuses);
}

bool OleDBTarget::updateRowset(std::span<Cell> statuses)
{
    DBCOUNTITEM count = 0;
    TaskMemory<HROW> rows;
    TaskMemory<DBROWSTATUS> rowStatuses;
    // A count of 0 with no handles asks for all pending rows to be sent.
    const HRESULT result =
        rowsetUpdate->Update(DB_NULL_HCHAPTER, 0, nullptr, &count, rows.put(), rowStatuses.put());
    // Told also where the failure ends the run: the rows written are committed with the others.
    const std::span told(rowStatuses.get(), rowStatuses ? std::min<std::size_t>(count, statuses.size()) : 0);
    std::ranges::transform(told, statuses.begin(), [](DBROWSTATUS status) {
        return status == DBROWSTATUS_S_OK ? Cell(statusCells::ok) : statusCells::error;
    });
    if (errors.endsRun(result, 611, rowStatuses ? 0 : statuses.size()))
        return true;
    if (rows)
        errors.note(rowset->ReleaseRows(count, rows.get(), nullptr, nullptr, nullptr), 612);

    if (!rowStatuses) {
        std::ranges::fill(statuses, statusOf(result));
        // The rows may still be pending, and must not go along with the next block.
        if (isWriteError(result))
            return reopenTable();
        countRows(count);
        return false;
    }
    const std::size_t written = std::ranges::count(told, DBROWSTATUS_S_OK);
    // With 100 rows told and 97 of them written, the call itself may still have succeeded. The
    // three others are then reported as DB_S_ERRORSOCCURRED, so that they do not pass unnoticed.
    if (written < told.size() && !isWriteError(result) && errors.endsRun(DB_S_ERRORSOCCURRED, 613))
        return true;
    countRows(written);
    return false;
}

bool OleDBTarget::executeRow(Cell& status)
{
    DBPARAMS params{paramBuffer.data(), 1, hAccessor};
    const HRESULT result = commandText->Execute(nullptr, IID_NULL, &params, nullptr, nullptr);
    status = statusOf(result);
    countRows(isWriteError(result) ? 0 : 1);
    return errors.endsRun(result, 621);
}

bool OleDBTarget::executeBlock(std::span<Cell> statuses)
{
    // The statement runs once for each record; the provider steps from one to the next by the
    // rowSize given to createAccessor.
    DBPARAMS params{paramBuffer.data(), statuses.size(), hAccessor};
    if (action.statusMode == ActionUpsertOleDB::NoStatus) {
        const HRESULT result = commandText->Execute(nullptr, IID_NULL, &params, nullptr, nullptr);
        if (errors.endsRun(result, 631, statuses.size()))
            return true;
        // They show only where the statement stands in for a rowset insert.
        if (!isWriteError(result))
            std::ranges::fill(statuses, statusCells::ok);
    } else {
        DBROWCOUNT affected = 0;
        ComPtr<IMultipleResults> results;
        if (errors.endsRun(
                commandText->Execute(nullptr, IID_IMultipleResults, &params, &affected, results.put()), 632,
                statuses.size()) ||
            (results && readResults(*results.get(), statuses)))
            return true;
    }
    countRows(statuses.size());
    return false;
}

bool OleDBTarget::readResults(IMultipleResults& results, std::span<Cell> statuses)
{
    // Past a failure that ends the run the results are still read, for the rows that are committed with the
    // others.
    bool endsRun = false;
    for (Cell& status : statuses) {
        DBROWCOUNT affected = 0;
        const HRESULT result = results.GetResult(nullptr, DBRESULTFLAG_DEFAULT, IID_NULL, &affected, nullptr);
        // There may be fewer results than rows; the statuses left over keep what the caller put
        // there.
        if (result == DB_S_NORESULT)
            break;
        endsRun = endsRun || errors.endsRun(result, 633);
        status = statusOf(result);
    }
    return endsRun;
}

void OleDBTarget::countRows(quint64 count)
{
    // rowsProcessed runs through the whole run, while commit sets rowsSinceCommit back. With a
    // commitInterval of 1000 and blocks of 300 rows, a commit is due after the fourth block, at
    // 1200.
    rowsProcessed += count;
    rowsSinceCommit += count;
}

bool OleDBTarget::beginNextTransaction()
{
    if (!insertsIntoRowset()) {
        transaction.reset();
        return startTransaction();
    }
    // A rowset need not outlive its transaction.
    closeTable();
    return startTransaction() || reopenTable();
}

bool OleDBTarget::commit()
{
    rowsSinceCommit = 0;
    // The first argument, false, means that no new transaction follows by itself;
    // beginNextTransaction has to start it.
    return errors.failsCommit(transaction->Commit(false, XACTTC_SYNC, 0), 641);
}

bool OleDBTarget::finish(bool commits)
{
    // Also where no row is counted: a block that failed may hold rows that the provider has told as written.
    const bool failed = commits && transaction && commit();
    if (session)
        MainUI::LoggingInsert(LogInfo, &action, QString("%1 Rows Processed").arg(rowsProcessed));
    return failed;
}

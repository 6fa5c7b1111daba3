/*
 * Rows pass through hold, settle and release, then leave one at a time through next. The vectors
 * records and statuses run in parallel, and the difference in their lengths is the number of rows
 * that still lack a status. Settled rows that exceed the memory limit move to a spool file, so the
 * file has the older rows and memory the newer ones, and next reads them in that order. A file
 * failure puts its reason in problem and drops the rows; the overloads that take an action then
 * fail the run with it.
 */
#include "common/UncommittedRows.h"

#include "common/Cells.h"

#include <algorithm>

void UncommittedRows::setUp(const OneRow& row, const QVector<int>& columns, const QString& path)
{
    format.initForAggr(row, columns);
    // The kept cells take the indexes 0 to keptColumns - 1 of spoolRow, so keptColumns is also the
    // index of the status behind them.
    keptColumns = columns.size();
    spoolPath = path;
    PinOutMetaData description;
    for (int column : columns) {
        description.names.append(row.colName(column));
        description.types.append(row.getMetaType(column));
    }
    description.names.append("status");
    description.types.append(MetaInfo());
    spoolRow.copyMeta(description);
}

void UncommittedRows::hold(const OneRow& row)
{
    const std::size_t size = format.memRowSize(row.getAllCol());
    unsigned char* record = storage.alloc(size);
    format.writeInBufferDefault(row.getAllCol(), record);
    records.push_back(record);
    bytesInMemory += size;
}

bool UncommittedRows::settle(Cell status)
{
    // Only the missing entries are filled: with 10 records and 7 statuses, the last 3 rows get
    // this status and the first 7 keep theirs.
    statuses.resize(records.size(), status);
    // The limit is tested here and not in hold, because spill writes a status beside each record.
    // A total equal to the limit stays in memory.
    return bytesInMemory <= memoryLimit || spill();
}

bool UncommittedRows::settle(std::span<const Cell> given)
{
    // The span needs at least unsettled() entries; further ones are ignored.
    statuses.insert(statuses.end(), given.begin(), given.begin() + unsettled());
    return bytesInMemory <= memoryLimit || spill();
}

/// Moves the rows in memory, which are all settled, to the end of the file.
bool UncommittedRows::spill()
{
    // The file is opened for the first spill after setUp or forget; later spills append to it.
    if (spooledRows == 0 && !writer.openHD(spoolPath, true))
        return failFile("be made: " + writer.errorString());
    Cell* cells = spoolRow.getAllColForWrite();
    for (std::size_t i = 0; i < records.size(); ++i) {
        format.readFromBuffer(cells, records[i]);
        cells[keptColumns] = statuses[i];
        if (!writer.writeToHD(spoolRow))
            return failFile("be written: " + writer.errorString());
    }
    spooledRows += qint64(records.size());
    records.clear();
    statuses.clear();
    storage.reset();
    bytesInMemory = 0;
    return true;
}

bool UncommittedRows::release(bool failed)
{
    // Rows that were never settled go on as ERROR, even when failed is false.
    if (unsettled() > 0)
        statuses.resize(records.size(), statusCells::error);
    releasing = true;
    releasedAsFailed = failed;
    rowsReleased = 0;
    if (spooledRows == 0)
        return true;
    // The writer must be closed before the reader takes over its file. Rows still in memory are
    // not written; next takes them from there.
    if (!writer.closeHD())
        return failFile("be written: " + writer.errorString());
    if (!reader.emplace(spoolRow.metaData()).init(writer))
        return failFile("be read back: " + reader->damage());
    return true;
}

Cell UncommittedRows::next(Cell* cells)
{
    if (!releasing || !problem.isEmpty())
        return nullptr;
    Cell status = nullptr;
    if (rowsReleased < spooledRows) {
        const OneRow* row = reader->readFromHD();
        if (!row)
            return failFile("be read back: " + reader->damage()), nullptr;
        std::copy_n(row->getAllCol(), keptColumns, cells);
        status = row->cell(keptColumns);
    } else if (const auto i = std::size_t(rowsReleased - spooledRows); i < records.size()) {
        // With 5 rows in the file and 3 in memory, the sixth call finds rowsReleased at 5 and so
        // reads index 0 here.
        format.readFromBuffer(cells, records[i]);
        status = statuses[i];
    } else {
        // Reaching the end empties the holder, which can then take the rows of the next
        // transaction.
        forget();
        return nullptr;
    }
    ++rowsReleased;
    return releasedAsFailed ? Cell(statusCells::error) : status;
}

void UncommittedRows::tellLeftBehind(ConnectorAction& action)
{
    // Read before the loop, because the last call of next forgets the rows and clears releasing.
    const bool areHeld = releasing && !releasedAsFailed;
    std::vector<Cell> cells(std::max(keptColumns, 1));
    qint64 left = 0;
    qint64 ok = 0;
    for (Cell status; (status = next(cells.data())); ++left)
        ok += qStringFromBytes(status) == "OK";
    // Of those that would be ERROR, the database may hold some of a block that was interrupted, as told.
    const QString held = left == ok
                             ? QString("the database holds %1 of them, whose status would be OK").arg(ok)
                             : QString("the database holds the %1 of them whose status would be OK; the "
                                       "other %2 would be ERROR")
                                   .arg(ok)
                                   .arg(left - ok);
    if (areHeld && left > 0)
        action.warn(
            QString("WARNING %1: the run has ended before the last %2 row(s) that it had written could "
                    "go on; %3. They are the input rows that follow the last one handed on.\n")
                .arg(action.getName())
                .arg(left)
                .arg(held));
}

void warnOfBlockInDoubt(ConnectorAction& action, qsizetype rows, bool stopped)
{
    action.warn(
        QString("WARNING %1: %2 has interrupted a block of %3 rows in auto-commit mode: the database "
                "may hold some of them, %4.\n")
            .arg(action.getName(), stopped ? "the stop" : "the loss of the connection", QString::number(rows),
                 stopped ? "which do not go on" : "which go on as ERROR: look before sending them again"));
}

void UncommittedRows::forget()
{
    records.clear();
    statuses.clear();
    storage.reset();
    bytesInMemory = 0;
    if (reader)
        reader->closeHD();
    reader.reset();
    spooledRows = 0;
    releasing = false;
}

bool UncommittedRows::failFile(const QString& what)
{
    // The text completes this sentence. It is kept before forget drops the reader, and it is not
    // cleared afterwards, so next gives no more rows.
    problem = "the rows that wait for their commit cannot " + what;
    forget();
    return false;
}

bool UncommittedRows::handOnNext(ConnectorAction& action, int statusColumn)
{
    // A stopped run leaves its rows in place, where tellLeftBehind can still count them.
    if (!action.isRunning())
        return false;
    OneRow& output = *action.getOutputRowForOutputPin(0);
    const Cell status = next(output.getAllColForWrite());
    // No status means either the end of the rows or a failed file. Both return false, but only the
    // second fails the run.
    if (!status)
        return !problem.isEmpty() && failRun(action);
    action.setRowReadyForOutput(0);
    if (statusColumn >= 0)
        output.getAllColForWrite()[statusColumn] = status;
    return true;
}

/// Returns false.
bool UncommittedRows::failRun(ConnectorAction& action)
{
    action.fail("ERROR " + action.getName() + ": " + problem + ".\n");
    return false;
}

bool ReleasingRun::release(bool failed)
{
    hasEnded |= failed;
    rows.release(owner, failed);
    return true;
}

bool ReleasingRun::handOn()
{
    // False while a row was handed on, and also when none is left but the run continues; true only
    // when none is left and the run is over.
    return !handOnNext() && (hasEnded || !owner.isRunning());
}

/*
 * Executes the SQL text of each input row and passes the row on with a status number. Each `step`
 * handles one row: the first opens the connection and lays out the output, and later ones take a
 * fresh statement on the same connection. The status cell points at `statusValue`, so setting that
 * member fills the cell. A failed statement is just a status, unless the connection is lost, which
 * fails the run.
 */
#include "odbc/StatusRun.h"

#include <algorithm>

StatusRun::StatusRun(ActionReadODBC& action)
    : action(action), output(*action.getOutputRowForOutputPin(0)),
      queries(QuerySource::ofColumn(action, action.colSQL, {})), channel(action)
{
}

bool StatusRun::step()
{
    const bool hasEnded = handleNextRow();
    if (hasEnded)
        channel.close();
    return hasEnded;
}

bool StatusRun::handleNextRow()
{
    const std::optional<QString> sql = queries.next();
    // `start` and `reAllocHSTMT` both return true on failure, which ends the run before the row is
    // handed on.
    if (!sql || (channel.isOpen() ? channel.reAllocHSTMT() : start()))
        return true;

    ++action.rowsProcessed;
    const OneRow& input = queries.inputRow();
    // Only the input's cells are overwritten; the status column behind them keeps its pointer.
    std::copy_n(input.getAllCol(), input.numberOfColumns(), output.getAllColForWrite());
    action.setRowReadyForOutput(0);

    // A refused text gets Failed without being sent.
    statusValue = sql->isEmpty() ? EmptySql : queries.isRefused(*sql) ? Failed : execute(*sql);
    if (!action.isRunning())
        return true;
    return statusValue != EmptySql &&
           MainUI::LoggingInsert(LogInfo, &action, QString("%1 status\n").arg(statusValue) + *sql) &&
           action.fail();
}

bool StatusRun::start()
{
    output.copyFrom(queries.inputRow());
    const int column = output.addColumn("_Status", {'K', -1});
    output.getAllColForWrite()[column] = &statusValue;
    if (channel.open(action.odbcname, true))
        return true;
    queries.sendsTo(channel.client());
    return false;
}

StatusRun::Status StatusRun::execute(const QString& sql)
{
    const SQLRETURN executed = channel.execute(sql);
    // ODBC gives this for an UPDATE or DELETE that touched no row.
    if (executed == SQL_NO_DATA)
        return GaveNoRow;
    if (executed == SQL_STILL_EXECUTING)
        return StillExecuting;
    if (!SQL_SUCCEEDED(executed))
        return failure("Exec");

    SQLSMALLINT columnCount = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(channel.statement(), &columnCount)))
        return failure("Describe");
    // A statement without result columns, such as an INSERT, counts as GaveNoRow even if it
    // changed the table.
    if (columnCount == 0)
        return GaveNoRow;
    // One row is enough to tell the status; the rest is not fetched.
    const SQLRETURN fetched = channel.fetchRow();
    return fetched == SQL_NO_DATA ? GaveNoRow : SQL_SUCCEEDED(fetched) ? GaveRow : failure("FetchScroll");
}

/// The status is all that is said of a failed statement, unless it is the server that has failed.
StatusRun::Status StatusRun::failure(const char* label)
{
    const OdbcDiagnostics reason = channel.statement().diagnostics();
    if (action.isRunning() && channel.isLost(reason)) {
        displayODBCError(label, reason);
        action.fail();
    }
    return Failed;
}

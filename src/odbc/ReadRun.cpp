/*
 * Reads the rows of one or more queries and hands them to the output one per step. `step` takes
 * the next row of the fetched block; when the block is used up, `reachNextBlock` fetches another
 * or executes queries until one gives rows. Each query that ends without a further block yields an
 * Outcome, which `endsRun` weighs against the abort mode. The first query that gives rows fixes
 * the output columns, and later ones must match them.
 */
#include "odbc/ReadRun.h"

#include "common/SqlText.h"

using enum ActionReadODBC::Mode;
using enum ActionReadODBC::AbortMode;

namespace {

// A fixed SQL stays one text and loses only its comment lines, while a split one becomes a query
// per statement.
QuerySource queriesOf(ActionReadODBC& action)
{
    const QuerySource::Announcement announcement{action.inLog ? "ODBC" : nullptr, LogDetail};
    switch (action.mode) {
    case FixedSql:
        return QuerySource::ofTexts(action, {removeSQLCommentLines(action.sql)});
    case SplitSql:
        return QuerySource::ofTexts(action, splitSQLStatements(action.sql).toList());
    case FromScript:
        return QuerySource::ofScript(action, action.javascript, "ReadODBC", action.nMaxRunJS, announcement);
    default:
        return QuerySource::ofColumn(action, action.colSQL, announcement);
    }
}

// Columns that are not doubles stay untyped, so integers and texts are declared alike.
MetaInfo typeOf(const OdbcColumn& column)
{
    return column.kind == OdbcColumn::Kind::Double ? MetaInfo('F', -1) : MetaInfo();
}

/// Returns true, for a caller that has found a difference.
bool logDifference(const QString& message)
{
    MainUI::addLog(LogWarning, message);
    return true;
}

} // namespace

ReadRun::ReadRun(ActionReadODBC& action, std::optional<TextDecoder> decoder)
    : action(action), output(*action.getOutputRowForOutputPin(0)), queries(queriesOf(action)),
      channel(action), rowBuilder(action, channel.statement(), std::move(decoder))
{
}

bool ReadRun::step()
{
    if ((result && result->nextInBlock()) || reachNextBlock()) {
        // A row that is not built is passed over: the step gives no output, but the run continues.
        if (rowBuilder.build(*result, output.getAllColForWrite()))
            action.setRowReadyForOutput(0);
        return false;
    }
    // The reader works on the channel's statement, so it is dropped before the connection closes.
    result.reset();
    channel.close();
    return true;
}

/// Of this query or of a later one. False at the end of the run.
bool ReadRun::reachNextBlock()
{
    // The connection is opened by the first step. Only then is the kind of database known, which
    // `queries` must learn before its first text is prepared for sending.
    if (!channel.isOpen()) {
        if (channel.open(action.odbcname, action.readsInput()))
            return false;
        queries.sendsTo(channel.client());
    }
    // With a result at hand the current query goes on; otherwise, and after each outcome without
    // rows, the next one starts.
    Outcome outcome = result ? readODBCFetchRowset() : readODBCExecuteNextQuery();
    for (; outcome != Outcome::Rows; outcome = readODBCExecuteNextQuery())
        if (endsRun(outcome))
            return false;
    // Cleared only when rows arrive. If the first query has columns but no rows, the second may
    // still declare others.
    firstCall = false;
    queryGaveRows = true;
    return true;
}

/// Applies the abort condition to a query that has come to its end.
bool ReadRun::endsRun(Outcome outcome)
{
    // Comes first, so that a query cut off by a stop is neither a warning nor a failure.
    if (!action.isRunning())
        return true;
    // Also reached when no statement could be allocated; the channel has then failed the run
    // itself. Running out of queries without a success is a failure unless errors are ignored.
    if (outcome == Outcome::NoQuery) {
        if (!anySucceeded && action.abortMode != IgnoreErrors)
            action.fail();
        return true;
    }
    if (outcome == Outcome::Failed) {
        action.hasWarning = true;
        return isFailureFatal() && action.fail();
    }
    anySucceeded = true;
    // A query that finished without a row does not count here, although it counts as a success
    // above.
    anyGaveAllItsRows |= queryGaveRows;
    return false;
}

/// A query that breaks off after some rows has failed like one that never began.
bool ReadRun::isFailureFatal() const
{
    // When errors are ignored, only a fixed SQL that breaks off after some of its rows is still
    // fatal. A lost server is not, by itself.
    if (action.abortMode == IgnoreErrors)
        return action.mode == FixedSql && queryGaveRows;
    // If query 1 gives all its rows and query 2 fails, FirstMustSucceed lets the run go on and
    // AllMustSucceed ends it.
    return isServerLost || action.abortMode == AllMustSucceed ||
           (action.abortMode == FirstMustSucceed && !anyGaveAllItsRows);
}

std::optional<QString> ReadRun::nextSql()
{
    const std::optional<QString> sql = queries.next();
    if (!sql)
        return std::nullopt;
    if (action.inLog && action.mode == FixedSql)
        MainUI::addLog(LogDetail, "ODBC: About to execute:\n" + *sql);
    if (action.inLog && action.mode == SplitSql)
        MainUI::addLog(LogDetail,
                       QString("ODBC: About to execute Statement %1:\n").arg(queries.count()) + *sql);
    return queries.toSend(*sql, true);
}

ReadRun::Outcome ReadRun::readODBCExecuteNextQuery()
{
    // The old result must go before `reAllocHSTMT` replaces its statement. `queryGaveRows` can be
    // cleared now because `endsRun` has already judged the previous query.
    result.reset();
    queryGaveRows = false;
    const std::optional<QString> sql = nextSql();
    if (!sql || channel.reAllocHSTMT())
        return Outcome::NoQuery;
    // An empty text counts as a query that succeeded, without reaching the driver.
    if (sql->isEmpty())
        return Outcome::Finished;

    const SQLRETURN answer = channel.execute(*sql);
    // ODBC answers so when, for example, an UPDATE touches no row. SQL_SUCCEEDED is false for it,
    // so it has to be caught before the failure test.
    if (answer == SQL_NO_DATA)
        return withoutColumns(*sql, action.allowNullOutput, "\n");
    if (!SQL_SUCCEEDED(answer))
        return driverFailure("Exec", channel.statement().diagnostics());
    if (answer == SQL_SUCCESS_WITH_INFO) {
        displayODBCError("Exec", channel.statement().diagnostics());
        action.hasWarning = true;
    }
    return openResult(*sql);
}

ReadRun::Outcome ReadRun::openResult(const QString& sql)
{
    std::optional<OdbcColumns> columns = describeColumns(channel.statement());
    if (!columns) {
        MainUI::addLog(LogWarning, "ODBC Error: The query returned un-described columns.\n");
        return driverFailure("Describe", channel.statement().diagnostics());
    }
    // With input columns to carry along, a query without columns is an error whatever
    // `allowNullOutput` says.
    if (columns->empty())
        return withoutColumns(sql, action.allowNullOutput && action.mode != FromColumnWithInput, "");
    if (MainUI::LoggingInsert(LogInfo, &action, QString("%1 Columns:\n").arg(columns->size()) + sql))
        return Outcome::Failed;

    // Until a query has given rows, the declaration is simply made anew.
    if (firstCall)
        declareColumns(*columns);
    else if (differsFromDeclared(*columns))
        return Outcome::Failed;
    if (action.mode == FromColumnWithInput)
        queries.carryOtherCells(output);
    readODBCBindColumns(std::move(*columns));
    fetchReports.close();
    return readODBCFetchRowset();
}

ReadRun::Outcome ReadRun::withoutColumns(const QString& sql, bool isAllowed, const char* messageEnd)
{
    MainUI::addLog(LogWarning, QString("ODBC %1: The query returned zero column.%2")
                                   .arg(isAllowed ? "warning" : "Error", messageEnd));
    const bool isRefused = MainUI::LoggingInsert(LogInfo, &action, "0 Column\n" + sql);
    // An allowed query still has its further results checked, so it can fail yet.
    return isAllowed && !isRefused ? finishQuery() : Outcome::Failed;
}

void ReadRun::declareColumns(const OdbcColumns& columns)
{
    // Counts the query's own columns. Those carried from the input are added behind them, so the
    // comparison with later queries leaves them out.
    columnCount = int(columns.size());
    output.setNumberOfColumns(0);
    for (const OdbcColumn& column : columns)
        output.addColumn(column.name, typeOf(column));
    if (action.mode == FromColumnWithInput)
        queries.addOtherColumns(output);
}

bool ReadRun::differsFromDeclared(const OdbcColumns& columns) const
{
    // The count is compared first because the loop below indexes `columns` up to `columnCount`.
    if (int(columns.size()) != columnCount)
        return logDifference(
            QString(
                "ODBConnector Error: The query returned the wrong number of columns (valid=%1/current=%2).\n")
                .arg(columnCount)
                .arg(columns.size()));
    for (int i = 0; i < columnCount; ++i) {
        const QString& name = columns[i].name;
        if (name != output.colName(i))
            return logDifference(
                QString(
                    "ODBC Error: The column '%1' does not match the name used in previous queries (%2).\n")
                    .arg(name, output.colName(i)));
        if (typeOf(columns[i]) != output.getMetaType(i))
            return logDifference(
                QString("ODBC Error: The meta-type of the column '%1' does not match previous queries.\n")
                    .arg(name));
    }
    return false;
}

void ReadRun::readODBCBindColumns(OdbcColumns columns)
{
    result.emplace(channel.statement(), std::move(columns),
                   OdbcResultReader::Options{.blockRows = action.rowSetBufferSize,
                                             .minimumCharacters = action.memMin,
                                             .utf16 = action.useUTF16,
                                             .bindsBesideLongColumns = !action.safeModeforBlob});
    // Changed in the action itself, so the later queries of the run also fetch single rows.
    if (result->hasLongColumn() || result->wasBlockRefused())
        action.rowSetBufferSize = 1;
    const bool usesBlocks = !result->hasLongColumn() && !result->isValueByValue();
    if (usesBlocks && firstCall && action.rowSetBufferSize <= 100)
        MainUI::addLog(LogWarning,
                       "ODBConnector Warning: Please increase the parameter 'Fetch buffer row Size' to "
                       "the maximum allowed value on your system to get higher extraction speed.");
}

ReadRun::Outcome ReadRun::readODBCFetchRowset()
{
    const OdbcResultReader::Fetched fetched = channel.fetch(*result);
    const OdbcDiagnostics& remarks = result->fetchDiagnostics();
    if (fetched == OdbcResultReader::Fetched::Failed)
        return driverFailure("FetchScroll", remarks);
    // A successful fetch can bring remarks as well. They are shown before `finishQuery` drops the
    // result they come from.
    if (!remarks.empty() &&
        fetchReports.admits(
            action,
            QString("WARNING: some more errors of type %1 are not reported\n").arg(result->fetchAnswer())))
        displayODBCError("FetchScroll", remarks);
    return fetched == OdbcResultReader::Fetched::Rows ? Outcome::Rows : finishQuery();
}

/// A procedure or a batch can still fail after its first result.
ReadRun::Outcome ReadRun::finishQuery()
{
    // Dropped before the statement moves on to its next result, which the reader was not made for.
    result.reset();
    return channel.skipOtherResults() ? driverFailure("MoreResults", channel.statement().diagnostics())
                                      : Outcome::Finished;
}

ReadRun::Outcome ReadRun::driverFailure(const char* label, const OdbcDiagnostics& reason)
{
    // After a stop, the failure is only the cancellation.
    if (action.isRunning()) {
        displayODBCError(label, reason);
        // Makes this failure fatal in `isFailureFatal` unless errors are ignored, since the later
        // queries could not succeed either.
        isServerLost = channel.isLost(reason);
    }
    return Outcome::Failed;
}

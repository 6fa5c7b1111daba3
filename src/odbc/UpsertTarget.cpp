/*
 * Holds the database side of an upsert run: the connection, the prepared statement, its parameter
 * arrays and the transaction. `open` must succeed first; `executeBlock` then sends the gathered
 * rows and returns one status for the whole block, or null when the run is over. With a commit
 * interval of 0 each statement commits itself; otherwise rows are counted and committed when
 * `isCommitDue` says so. `open`, the commits and `closeSession` return true when the run must end.
 */
#include "odbc/UpsertTarget.h"

#include "common/Cells.h"
#include "common/UncommittedRows.h"
#include "odbc/UpsertDescriber.h"

namespace {

using Call = BlockResult::Call;

const char* const inDoubtCommit =
    "ERROR upsertODBC: the connection to the database was lost during a commit. The rows since the last commit go "
    "on as ERROR, although the database may hold them: look before sending them again.\n";

const char* labelOf(Call call)
{
    switch (call) {
    case Call::ParamOptions:
        return "SQLParamOptions";
    case Call::BindParameter:
        return "BindParameter";
    case Call::RebindParameter:
        return "(re)BindParameter";
    case Call::RowCount:
        return "RowCount";
    case Call::MoreResults:
        return "MoreResults";
    default:
        return "Execute";
    }
}

/// Whether each row of the block has changed one row of the table. A REPLACE also counts those it removed.
bool isComplete(const BlockResult& result, int rows, bool isReplace)
{
    const auto fits = [&](SQLLEN count, SQLLEN wanted) {
        // A REPLACE that removes an old row and inserts the new one may count 2, so more than
        // wanted is accepted there.
        return isReplace ? count >= wanted : count == wanted;
    };
    // The total alone is not enough: counts of 0 and 2 add up to 2 for two rows, yet one row was
    // missed. If there are no counts by row, the total decides.
    return fits(result.rowCount, rows) &&
           std::ranges::all_of(result.rowCounts, [&](SQLLEN count) { return fits(count, 1); });
}

QString wrongCountText(int rows, SQLLEN rowCount, const OdbcDiagnostics& errors)
{
    QString text = QString("WARNING upsertODBC: a block of %1 row(s) has changed %2 row(s) of the table, not "
                           "one each: its status is ERROR.\n")
                       .arg(rows)
                       .arg(rowCount < 0 ? "an unknown number of" : QString::number(rowCount));
    for (const OdbcDiagnostic& error : errors)
        text += error.text + '\n';
    return text;
}

} // namespace

UpsertTarget::UpsertTarget(ActionUpsertODBC& action, const UpsertColumns& columns)
    : action(action), columns(columns), canceller(cancelWhenStopped(*action.globalParameters))
{
}

bool UpsertTarget::open(const OneRow& row)
{
    // Settings that cannot work are refused before a connection is opened.
    if (lacksColumns())
        return true;
    // A stop also ends the run, but is not turned into a failure of this action.
    if (openODBCConnection(action.odbcname, action.globalParameters, session))
        return isStopped() || action.fail();
    // SQLInit runs before the statement is prepared, so the statement can rely on what it sets up,
    // and before auto-commit is turned off, so it is not part of the first transaction.
    if (executeSessionSQL(action.SQLInit, "Init SQL Session") || prepareUpsertStatement(row))
        return true;
    // Only now, because a try to describe the columns may fail, and could spoil a transaction.
    if (action.commitInterval == 0 || SQL_SUCCEEDED(session.connection.setAutoCommit(false)))
        return false;
    displayODBCError("TurnAutoCommitOFF", session.connection.diagnostics());
    return action.fail();
}

bool UpsertTarget::lacksColumns()
{
    const bool isUpdate = action.operation == ActionUpsertODBC::Update;
    if (action.usesKeys() && action.keyCols.isEmpty())
        return action.fail(isUpdate ? "Error: no primary key(s) for update?"
                                    : "Error: no primary key(s) for delete?");
    // A DELETE is exempt, as its statement columns are left empty on purpose.
    if (action.operation != ActionUpsertODBC::Delete && columns.statementColumns.isEmpty())
        return action.fail(isUpdate ? "Error: No column to update?" : "Error: No column to insert?");
    return false;
}

bool UpsertTarget::prepareUpsertStatement(const OneRow& row)
{
    const QString sql =
        action.autoSQL ? action.buildUpsertSQL(columns.statementColumns) : action.expandString(action.SQL);
    MainUI::addLog(LogDetail,
                   QString("Info: About to execute (using blocks of %1 statement(s)) the following "
                           "SQL statement (length=%2; nParams=%3):\n%4\n")
                       .arg(action.rowSetBufferSize)
                       .arg(sql.size())
                       .arg(columns.paramNames.size())
                       .arg(sql));
    if (!SQL_SUCCEEDED(session.statement.prepare(sql)))
        return failStatement(action, "Prepare", session.statement.diagnostics(), sql);
    UpsertDescriber describer(action, columns, session);
    if (MainUI::LoggingInsert(LogInfo, &action, "Success\n" + sql) || describer.describe(row))
        return true;
    const OdbcDriver& driver = session.connection.driver();
    // With some drivers, describing the parameters spoils the statement for blocks, so it is
    // prepared once more. Single rows do not need this.
    if (action.rowSetBufferSize > 1 && driver.describingEndsBatches() &&
        !SQL_SUCCEEDED(session.statement.prepare(sql)))
        return failStatement(action, "Prepare", session.statement.diagnostics(), sql);
    // The parameters must exist before the filler, which is built on them and sets them up from
    // the descriptions.
    parameters.emplace(session.statement, driver, action.rowSetBufferSize);
    return filler.emplace(action, columns, *parameters, driver).setUp(row, describer.paramDescriptions);
}

/// On a statement of its own, which has neither parameters nor arrays.
bool UpsertTarget::executeSessionSQL(const QString& sql, const char* label)
{
    // A blank setting means that there is nothing to execute, which is a success.
    if (sql.trimmed().isEmpty())
        return false;
    OdbcStatement statement;
    if (!SQL_SUCCEEDED(statement.allocate(session.connection))) {
        displayODBCError(label, session.connection.diagnostics());
        return action.fail();
    }
    const ExecutionResult result =
        canceller.during(statement, [&] { return executeToEnd(statement, action.expandString(sql)); });
    // The stop is asked about first: a statement that was cancelled has failed too, but no error
    // is to be shown for it.
    if (isStopped() || !result.failed())
        return isStopped();
    displayODBCError(label, result.diagnostics);
    return action.fail();
}

Cell UpsertTarget::executeBlock()
{
    // Read before `clear`, which empties the block whether or not it was written, so that the next
    // one starts from nothing.
    const int rows = parameters->size();
    const BlockResult result = canceller.during(session.statement, [&] { return parameters->execute(); });
    parameters->clear();
    // Failed rows count towards the commit interval as well.
    rowsPendingCommit += rows;
    // In auto-commit mode there is no rollback, so a block of several rows that was interrupted
    // may be partly in the table. Only a stop or a lost connection leaves that doubt, and a single
    // row is not warned about.
    if (result.failed() && action.commitInterval == 0 && rows > 1 &&
        (isStopped() || isConnectionLost(session.connection, result.diagnostics)))
        warnOfBlockInDoubt(action, rows, isStopped());
    // After a stop `endsRun` is not asked, so nothing is displayed. If the run can go on, the
    // block's rows are marked as ERROR.
    if (result.failed())
        return isStopped() || endsRun(result) ? nullptr : Cell(statusCells::error);
    // Remembers that a rollback would now cost rows; `commit` clears it.
    hasUncommittedChanges |= action.commitInterval > 0 && result.rowCount > 0;
    return statusOf(result, rows);
}

/// Only a refused row that was sent alone leaves a run that can go on.
bool UpsertTarget::endsRun(const BlockResult& failure)
{
    // These two calls fail over the rows themselves. A failure of the others, such as binding,
    // would come back with each block, so it ends the run.
    const bool isAboutRows = failure.failedCall == Call::Execute || failure.failedCall == Call::MoreResults;
    const char* loss = lossThrough(failure.diagnostics);
    if (loss || !isAboutRows) {
        displayODBCError(labelOf(failure.failedCall), failure.diagnostics);
        return loss ? action.fail(loss) : action.fail();
    }
    const QString lastLine =
        QString("WARNING: some more errors of type %1 are not reported\n").arg(failure.code);
    // Each error code has a limit of its own, so a frequent error does not hide a rare one.
    if (errorCounts[failure.code].admits(action, lastLine, LogError))
        displayODBCError(labelOf(failure.failedCall), failure.diagnostics);
    // The setting decides, not the size of this block: with blocks of 10, a last block of one row
    // ends the run too.
    return action.rowSetBufferSize > 1 &&
           action.fail("ERROR: ODBC insert failed on one row inside a BULK operation. Failure of 'SQL "
                       "statements' is only supported for non-BULK single statement (set BULK size=1)\n");
}

/// Says what the failure has cost besides its own rows; null when nothing.
const char* UpsertTarget::lossThrough(const OdbcDiagnostics& diagnostics) const
{
    // Checked first, because the message for a lost connection is the one that matters even when a
    // transaction went with it.
    if (isConnectionLost(session.connection, diagnostics))
        return "ERROR upsertODBC: the connection to the database is lost.\n";
    // Asked also when there was nothing to lose, so that the later rows have a transaction.
    if (action.commitInterval > 0 && isTransactionLost(session.connection, diagnostics) &&
        hasUncommittedChanges)
        return "ERROR upsertODBC: the database has rolled back all rows since the last commit.\n";
    return nullptr;
}

Cell UpsertTarget::statusOf(const BlockResult& result, int rows)
{
    if (isComplete(result, rows, action.operation == ActionUpsertODBC::Replace))
        return statusCells::ok;
    // A count of 0 may hide an error that the driver did not return with the call, so the
    // connection is asked for it.
    const OdbcDiagnostics errors =
        result.rowCount == 0 ? unreportedErrors(session.connection) : OdbcDiagnostics();
    // Only statements with keys can miss their row. One UPDATE whose key is absent counts 0 and is
    // notFound; a block of 10 that counts 7 is ERROR as a whole, since one status serves all its
    // rows.
    if (result.rowCount == 0 && action.usesKeys() && errors.empty())
        return statusCells::notFound;
    action.hasWarning = true;
    wrongCounts.report([&] { return wrongCountText(rows, result.rowCount, errors); });
    return statusCells::error;
}

bool UpsertTarget::isCommitDue() const
{
    return action.commitInterval > 0 && rowsPendingCommit >= action.commitInterval;
}

bool UpsertTarget::commitDue()
{
    // The surplus is carried over. With an interval of 100 and blocks of 30, the fourth block
    // makes 120 and a commit is due; 20 remain, and three more blocks make 110.
    rowsPendingCommit -= action.commitInterval;
    return commit("COMMIT1");
}

bool UpsertTarget::commitLast()
{
    // Commits whatever is left, however few rows are pending. In auto-commit mode there is nothing
    // to do.
    return action.commitInterval > 0 && commit("COMMIT2");
}

bool UpsertTarget::closeSession()
{
    // Auto-commit is still off here, so SQLClose needs a commit of its own, after the one that
    // settled the rows. If SQLClose fails, that commit is left out.
    return action.commitInterval > 0 &&
           (executeSessionSQL(action.SQLClose, "Close SQL Session") || commit("COMMIT2"));
}

bool UpsertTarget::commit(const char* label)
{
    // A run that has failed or been stopped must not commit; returning true lets the caller end
    // it.
    if (!action.isRunning())
        return true;
    // Cleared whatever the outcome: a failure below ends the run with a message of its own.
    hasUncommittedChanges = false;
    if (SQL_SUCCEEDED(session.connection.commit()))
        return false;
    const OdbcDiagnostics diagnostics = session.connection.diagnostics();
    displayODBCError(label, diagnostics);
    // The commit may have ended well without its answer reaching us.
    if (isConnectionLost(session.connection, diagnostics))
        return action.fail(inDoubtCommit);
    return action.fail();
}

bool UpsertTarget::isStopped() const
{
    // Narrower than `!action.isRunning()`, which is also true after a failure.
    return action.globalParameters->runningState == RunningState::Stopped;
}

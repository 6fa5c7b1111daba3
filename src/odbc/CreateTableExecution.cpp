/*
 * Runs the finished CREATE TABLE text against the database, through OLE DB when the link name
 * starts with the prefix and through ODBC otherwise. Both paths open a session, send the texts in
 * order and leave at the first that fails. True tells the caller to end the run, which covers a
 * stop as well as a failure; a stop skips `action.fail()`.
 */
#include "odbc/ActionCreateTable.h"

#include "common/SqlText.h"
#include "connections/ODBCConnection.h"
#include "connections/OleDBCommands.h"
#include "connections/OleDBConnection.h"
#include "connections/OleDBErrors.h"
#include "odbcapi/Execution.h"

namespace {

const QString oleDBPrefix = "OleDB:";

// Gives "A; B" as one text to a connection that takes scripts and as two to one that does not.
QVector<QString> textsOf(const QString& script, bool takesScripts)
{
    return takesScripts ? QVector<QString>{script} : splitSQLStatements(script);
}

/// The numbers of the five steps in the error reports.
constexpr OleDBCommandSteps commandSteps{.factory = 511, .create = 522, .text = 535, .setText = 547};
constexpr int executeStep = 558;

bool executeThroughOleDB(ActionCreateTable& action, const QString& linkName, const QString& sql)
{
    constexpr char label[] = "ActionCreateTable";
    const GlobalParameters& parameters = *action.globalParameters;
    ComPtr<IOpenRowset> session;
    if (openOleDBConnection(linkName, &parameters, session, label))
        return parameters.runningState == RunningState::Stopped || action.fail();
    interruptWhenStopped(session, parameters);
    ComPtr<IScriptInfo> info;
    // A session without IScriptInfo gets the whole script. The `||` also keeps the null `info`
    // from being used.
    for (const QString& text : textsOf(sql, FAILED(session.query(info)) || info->TakesScripts())) {
        ComPtr<ICommandText> command;
        if (createOleDBCommand(session.get(), text, command, label, commandSteps))
            return action.fail();
        const HRESULT result = command->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr);
        // Asked before the result is judged, since a stop can make Execute fail, which must not be
        // reported as an error.
        if (parameters.runningState == RunningState::Stopped)
            return true;
        if (oleDBFailed(result, label, executeStep))
            return action.fail();
    }
    return false;
}

bool executeThroughODBC(ActionCreateTable& action, const QString& sql)
{
    const GlobalParameters& parameters = *action.globalParameters;
    ODBCSession session;
    if (openODBCConnection(action.odbcName, &parameters, session))
        return parameters.runningState == RunningState::Stopped || action.fail();
    OdbcCanceller canceller = cancelWhenStopped(parameters);
    for (const QString& text : textsOf(sql, session.connection.driver().takesScripts())) {
        const ExecutionResult result =
            canceller.during(session.statement, [&] { return executeToEnd(session.statement, text); });
        if (parameters.runningState == RunningState::Stopped)
            return true;
        // SQL_SUCCESS_WITH_INFO is shown and marks a warning, but passes the next test, so the
        // loop goes on.
        if (result.code != SQL_SUCCESS) {
            displayODBCError("ExecDirect", result.diagnostics);
            action.hasWarning = true;
        }
        if (!SQL_SUCCEEDED(result.code)) {
            MainUI::LoggingInsert(LogInfo, &action, "Error\n" + sql);
            return action.fail();
        }
    }
    return false;
}

} // namespace

bool executeCreateTableSQL(ActionCreateTable& action)
{
    // Nothing to run is no failure, and nothing is logged.
    if (action.sqlText.size() < 3 || action.globalParameters->skipDatabaseWrites)
        return false;
    const QString sql = action.sqlTextToRun();
    const bool failed = action.odbcName.startsWith(oleDBPrefix)
                            ? executeThroughOleDB(action, action.odbcName.mid(oleDBPrefix.size()), sql)
                            : executeThroughODBC(action, sql);
    return failed || MainUI::LoggingInsert(LogInfo, &action, "Success\n" + sql);
}

#include "odbc/ActionCreateTable.h"

#include "common/SqlText.h"
#include "connections/ODBCConnection.h"
#include "odbcapi/Execution.h"

namespace {

const QString oleDBPrefix = "OleDB:";

bool executeThroughOleDB(ActionCreateTable& action, const QString& linkName)
{
    return action.fail(QString("ERROR CreateTable: the OLE DB link '%1' cannot be used: choose an ODBC link.")
                           .arg(linkName));
}

bool executeThroughODBC(ActionCreateTable& action)
{
    const GlobalParameters& parameters = *action.globalParameters;
    ODBCSession session;
    if (openODBCConnection(action.odbcName, &parameters, session))
        return action.fail();
    OdbcCanceller canceller = cancelWhenStopped(parameters);
    const QVector<QString> texts = session.connection.driver().takesScripts()
                                       ? QVector<QString>{action.sqlText}
                                       : splitSQLStatements(action.sqlText);
    for (const QString& text : texts) {
        const ExecutionResult result =
            canceller.during(session.statement, [&] { return executeToEnd(session.statement, text); });
        if (parameters.runningState == RunningState::Stopped)
            return true;
        if (result.code != SQL_SUCCESS) {
            displayODBCError("ExecDirect", result.diagnostics);
            action.hasWarning = true;
        }
        if (!SQL_SUCCEEDED(result.code)) {
            MainUI::LoggingInsert(LogInfo, &action, "Error\n" + action.sqlText);
            return action.fail();
        }
    }
    return false;
}

} // namespace

bool executeCreateTableSQL(ActionCreateTable& action)
{
    if (action.sqlText.size() < 3 || action.globalParameters->skipDatabaseWrites)
        return false;
    const bool failed = action.odbcName.startsWith(oleDBPrefix)
                            ? executeThroughOleDB(action, action.odbcName.mid(oleDBPrefix.size()))
                            : executeThroughODBC(action);
    return failed || MainUI::LoggingInsert(LogInfo, &action, "Success\n" + action.sqlText);
}

/*
 * Wraps one ODBC session for a run of queries and puts each wait on the statement under a
 * canceller, so that a stop can break it off. `open` comes first, then for each query
 * `reAllocHSTMT`, `execute` and the fetches, and `skipOtherResults` once its rows are read.
 */
#include "odbc/QueryChannel.h"

#include "odbcapi/Execution.h"

QueryChannel::QueryChannel(ConnectorAction& action)
    : action(action), canceller(cancelWhenStopped(*action.globalParameters))
{
}

bool QueryChannel::open(const QString& linkName, bool forInput)
{
    if (openODBCConnection(linkName, action.globalParameters, session))
        // A stop during the retries is no failure.
        return !action.isRunning() || action.fail();
    if (!forInput || client() != SqlClient::SQLite)
        return false;
    // The driver's file functions are not marked innocuous, so that this keeps them to the SQL's own text.
    if (SQL_SUCCEEDED(execute("PRAGMA trusted_schema = OFF")))
        return false;
    displayODBCError("Exec", session.statement.diagnostics());
    return action.fail();
}

SqlClient QueryChannel::client() const
{
    switch (session.connection.driver().kind) {
    case OdbcDriver::Kind::PostgreSQL:
        return SqlClient::PostgreSQL;
    case OdbcDriver::Kind::MariaDB:
        return SqlClient::MariaDB;
    case OdbcDriver::Kind::SQLite:
        return SqlClient::SQLite;
    default:
        return SqlClient::Unknown;
    }
}

bool QueryChannel::reAllocHSTMT()
{
    if (!std::exchange(isStatementUsed, false) ||
        SQL_SUCCEEDED(session.statement.allocate(session.connection)))
        return false;
    displayODBCError("reAllocHSTMT", session.connection.diagnostics());
    return action.fail();
}

SQLRETURN QueryChannel::execute(const QString& sql)
{
    // Set before the call, so a statement whose execution fails is replaced as well.
    isStatementUsed = true;
    return canceller.during(session.statement, [&] { return session.statement.execute(sql); });
}

OdbcResultReader::Fetched QueryChannel::fetch(OdbcResultReader& result)
{
    return canceller.during(session.statement, [&] { return result.fetch(); });
}

SQLRETURN QueryChannel::fetchRow()
{
    return canceller.during(session.statement,
                            [&] { return SQLFetchScroll(session.statement, SQL_FETCH_NEXT, 0); });
}

// SQL_NO_DATA is the regular end of the results. The loop stops at any other unsuccessful answer
// too, and that one is reported as an error.
bool QueryChannel::skipOtherResults()
{
    return canceller.during(session.statement, [&] {
        SQLRETURN answer = SQL_SUCCESS;
        while (SQL_SUCCEEDED(answer))
            answer = SQLMoreResults(session.statement);
        return answer != SQL_NO_DATA;
    });
}

bool QueryChannel::isLost(const OdbcDiagnostics& diagnostics) const
{
    return isConnectionLost(session.connection, diagnostics);
}

#include "odbcapi/Execution.h"

#include <algorithm>

namespace {

bool hasState(const OdbcDiagnostics& diagnostics, const char* prefix)
{
    return std::ranges::any_of(diagnostics,
                               [&](const OdbcDiagnostic& record) { return record.state.startsWith(prefix); });
}

} // namespace

ExecutionResult executeToEnd(OdbcStatement& statement, const QString& sql)
{
    ExecutionResult result;
    const auto note = [&](SQLRETURN code) {
        if (code == SQL_SUCCESS)
            return;
        result.code = code;
        std::ranges::move(statement.diagnostics(), std::back_inserter(result.diagnostics));
    };
    note(statement.execute(sql));
    for (SQLRETURN next = SQL_SUCCESS; !result.failed() && (next = SQLMoreResults(statement)) != SQL_NO_DATA;)
        note(next);
    statement.closeCursor();
    return result;
}

bool isConnectionLost(const OdbcConnection& connection, const OdbcDiagnostics& diagnostics)
{
    // 57P is how PostgreSQL announces its shutdown.
    if (hasState(diagnostics, "08") || hasState(diagnostics, "57P"))
        return true;
    SQLULEN dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttrW(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

bool isTransactionLost(const OdbcConnection& connection, const OdbcDiagnostics& diagnostics)
{
    if (hasState(diagnostics, "40"))
        return true;
    const OdbcDriver::Kind kind = connection.driver().kind;
    if (kind != OdbcDriver::Kind::PostgreSQL && kind != OdbcDriver::Kind::SQLite)
        return false;
    OdbcStatement probe;
    probe.allocate(connection);
    // This driver overlooks an ON CONFLICT ROLLBACK, and would commit each later row by itself.
    if (kind == OdbcDriver::Kind::SQLite)
        return SQL_SUCCEEDED(probe.execute("BEGIN"));
    // Its option "Protocol" decides whether this driver undoes the statement or the whole transaction,
    // or leaves that aborted, and it tells nobody. A transaction that has changed rows has a number.
    if (!SQL_SUCCEEDED(probe.execute("SELECT 1 WHERE txid_current_if_assigned() IS NOT NULL")))
        return hasState(probe.diagnostics(), "25P02");
    return SQLFetch(probe) == SQL_NO_DATA;
}

OdbcDiagnostics unreportedErrors(const OdbcConnection& connection)
{
    OdbcDiagnostics errors;
    if (connection.driver().kind != OdbcDriver::Kind::MariaDB)
        return errors;
    OdbcStatement probe;
    probe.allocate(connection);
    if (!SQL_SUCCEEDED(probe.execute("SHOW ERRORS")))
        return probe.diagnostics();
    while (SQL_SUCCEEDED(SQLFetch(probe))) {
        SQLINTEGER code = 0;
        SQLWCHAR text[512] = {};
        SQLLEN length = 0;
        SQLGetData(probe, 2, SQL_C_SLONG, &code, sizeof code, &length);
        SQLGetData(probe, 3, SQL_C_WCHAR, text, sizeof text - sizeof *text, &length);
        errors.push_back({"HY000", code, fromOdbcText(text)});
    }
    return errors;
}

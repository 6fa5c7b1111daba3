/*
 * Steps through the results of one execution. `produce` makes the call and remembers its answer,
 * `advance` describes one result at a time, and the other two methods loop over `advance`. The
 * place tells whether the first result is still to be taken or the driver must be asked for more.
 */
#include "odbcprovider/OdbcResults.h"

#include "odbcprovider/OdbcErrors.h"

HRESULT OdbcResults::execute(const QString& sql)
{
    return produce([&](OdbcStatement& handle) { return handle.execute(sql); });
}

HRESULT OdbcResults::produce(const std::function<SQLRETURN(OdbcStatement&)>& call)
{
    const OdbcConnection& connection = statement.link->connection;
    if (!SQL_SUCCEEDED(statement.handle.allocate(connection)))
        return raiseOdbcError(connection.diagnostics());
    executionAnswer = statement.interruptibly([&] { return call(statement.handle); });
    if (!SQL_SUCCEEDED(executionAnswer) && executionAnswer != SQL_NO_DATA)
        return raiseStatementError();
    place = Place::BeforeFirst;
    return S_OK;
}

HRESULT OdbcResults::advance()
{
    columns.clear();
    rowCount = DB_COUNTUNAVAILABLE;
    // Assumed to be the end until a result has been described, so that after any failure below,
    // further calls give DB_S_NORESULT.
    const Place before = std::exchange(place, Place::AfterLast);
    if (before == Place::AfterLast)
        return DB_S_NORESULT;
    // The execution itself leaves the statement at the first result; only later ones need
    // SQLMoreResults.
    if (before == Place::Within) {
        const SQLRETURN answer = statement.interruptibly([&] { return SQLMoreResults(statement.handle); });
        if (answer == SQL_NO_DATA)
            return DB_S_NORESULT;
        if (!SQL_SUCCEEDED(answer))
            return raiseStatementError();
    }

    // That is the answer to an UPDATE or DELETE that met no row, after which there is nothing to ask.
    if (before == Place::BeforeFirst && executionAnswer == SQL_NO_DATA) {
        rowCount = 0;
    } else if (auto described = describeColumns(statement.handle)) {
        columns = std::move(*described);
        if (SQLLEN count = 0; columns.empty() && SQL_SUCCEEDED(SQLRowCount(statement.handle, &count)))
            rowCount = count;
    } else {
        return raiseStatementError();
    }
    place = Place::Within;
    return S_OK;
}

HRESULT OdbcResults::advanceToRows(DBROWCOUNT& rowsAffected)
{
    HRESULT result = S_OK;
    // A negative count is unknown and skipped. The total may start as DB_COUNTUNAVAILABLE, which
    // is negative, so it is raised to 0 first: counts of 3 and 2 give 5.
    while ((result = advance()) == S_OK && columns.empty())
        if (rowCount >= 0)
            rowsAffected = std::max<DBROWCOUNT>(rowsAffected, 0) + rowCount;
    return result;
}

HRESULT OdbcResults::finish(DBROWCOUNT& rowsAffected)
{
    HRESULT result = S_OK;
    // S_OK means a stop at a result with columns, whose rows are skipped. DB_S_NORESULT ends the
    // loop and counts as success.
    while (result == S_OK)
        result = advanceToRows(rowsAffected);
    return FAILED(result) ? result : S_OK;
}

HRESULT OdbcResults::raiseStatementError() const
{
    return raiseOdbcError(statement.handle.diagnostics());
}

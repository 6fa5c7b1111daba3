/*
 * Takes a connection from its handles through connecting to its orderly end. `allocate` comes
 * first, then either `connect`; both pass their outcome to `noteOutcome`, which sets the state
 * that `close` and `diagnostics` rely on.
 */
#include "odbcapi/Connection.h"

#include "host/Secrets.h"

OdbcConnection::Failure OdbcConnection::allocate()
{
    // Makes a repeated call start afresh.
    close();
    if (environment.allocate(SQL_NULL_HANDLE) != SQL_SUCCESS)
        return Failure::Environment;
    // ODBC wants the version set before a connection handle is allocated.
    if (!SQL_SUCCEEDED(
            SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, odbcValue(SQL_OV_ODBC3), SQL_IS_INTEGER)))
        return Failure::Version;
    return SQL_SUCCEEDED(handle.allocate(environment)) ? Failure::None : Failure::Connection;
}

SQLRETURN OdbcConnection::connect(const QString& connectionString)
{
    return noteOutcome(SQLDriverConnectW(handle, nullptr, odbcText(connectionString), SQL_NTS, nullptr, 0,
                                         nullptr, SQL_DRIVER_NOPROMPT),
                       passwordsIn(connectionString));
}

SQLRETURN OdbcConnection::connect(const QString& dsn, const QString& user, const QString& password)
{
    // An empty password that is not null is still sent.
    const bool isSent = !password.isNull();
    return noteOutcome(SQLConnectW(handle, odbcText(dsn), SQL_NTS, odbcText(user), SQL_NTS,
                                   isSent ? odbcText(password) : nullptr, isSent ? SQL_NTS : 0),
                       {password});
}

SQLRETURN OdbcConnection::noteOutcome(SQLRETURN result, const QStringList& passwords)
{
    // Whatever a driver or a later message quotes of them stays hidden in the log.
    for (const QString& password : passwords)
        keepSecret(password);
    connected = SQL_SUCCEEDED(result);
    // Kept only after a failure, for `diagnostics` to mask in the driver's messages.
    passwordsTried = connected ? QStringList() : passwords;
    if (connected)
        traits = OdbcDriver::of(handle);
    return result;
}

void OdbcConnection::close()
{
    if (connected) {
        // A driver refuses to disconnect inside a transaction, and would keep its locks.
        if (!autoCommits)
            rollBack();
        SQLDisconnect(handle);
    }
    // The connection handle goes before the environment that it was allocated from.
    handle.reset();
    environment.reset();
    connected = false;
    autoCommits = true;
}

SQLRETURN OdbcConnection::setAutoCommit(bool on)
{
    const SQLRETURN result = SQLSetConnectAttrW(
        handle, SQL_ATTR_AUTOCOMMIT, odbcValue(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    // Changes only on success, since `close` decides by this flag whether to roll back.
    if (SQL_SUCCEEDED(result))
        autoCommits = on;
    return result;
}

OdbcDiagnostics OdbcConnection::diagnostics() const
{
    return withoutPasswords(handle ? handle.diagnostics() : environment.diagnostics(), passwordsTried);
}

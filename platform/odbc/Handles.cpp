/*
 * Sends SQL through the 8-bit or the wide ODBC calls, as the traits say that allocate() copies
 * from the connection, so allocate() comes first.
 */
#include "odbcapi/Handles.h"

#include "odbcapi/Connection.h"

SQLRETURN OdbcStatement::allocate(const OdbcConnection& connection)
{
    traits = connection.driver();
    return OdbcHandle::allocate(connection);
}

SQLRETURN OdbcStatement::execute(const QString& sql)
{
    // The temporary UTF-8 bytes live until the call returns.
    if (traits.needsUtf8Calls())
        return SQLExecDirect(*this, reinterpret_cast<SQLCHAR*>(sql.toUtf8().data()), SQL_NTS);
    return SQLExecDirectW(*this, odbcText(sql), SQL_NTS);
}

SQLRETURN OdbcStatement::prepare(const QString& sql)
{
    if (traits.needsUtf8Calls())
        return SQLPrepare(*this, reinterpret_cast<SQLCHAR*>(sql.toUtf8().data()), SQL_NTS);
    return SQLPrepareW(*this, odbcText(sql), SQL_NTS);
}

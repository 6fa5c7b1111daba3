#include "odbcapi/Driver.h"

OdbcDriver OdbcDriver::of(SQLHDBC connection)
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    SQLGetInfoW(connection, SQL_DRIVER_NAME, buffer, sizeof buffer - sizeof *buffer, &length);
    const QString library = fromOdbcText(buffer).toLower();
    if (library.contains("psqlodbc") || library.startsWith("podbc"))
        return {Kind::PostgreSQL};
    if (library.contains("maodbc"))
        return {Kind::MariaDB};
    return {library.contains("sqlite") ? Kind::SQLite : Kind::Other};
}

/*
 * Recognises the driver by its library name, compared in lower case, and asks MariaDB's for its
 * collation as well; an unrecognised name yields Kind::Other.
 */
#include "odbcapi/Driver.h"

namespace {

QString infoOf(SQLHDBC connection, SQLUSMALLINT type)
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    // The last unit is withheld, so the zeroed buffer stays terminated.
    SQLGetInfoW(connection, type, buffer, sizeof buffer - sizeof *buffer, &length);
    return fromOdbcText(buffer).toLower();
}

} // namespace

OdbcDriver OdbcDriver::of(SQLHDBC connection)
{
    const QString library = infoOf(connection, SQL_DRIVER_NAME);
    if (library.contains("psqlodbc") || library.startsWith("podbc"))
        return {Kind::PostgreSQL};
    if (library.contains("maodbc"))
        return {.kind = Kind::MariaDB,
                .prefersUtf8Values = infoOf(connection, SQL_COLLATION_SEQ).startsWith("utf8")};
    return {library.contains("sqlite") ? Kind::SQLite : Kind::Other};
}

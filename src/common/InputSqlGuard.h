#pragma once

#include <QString>
#include <QStringList>

/// Whose client library runs the SQL, in this process. That decides what the SQL could make it do on this
/// machine, beside what its server does.
enum class SqlClient {
    Unknown,    ///< any of the others: all of their refusals hold
    PostgreSQL, ///< whose driver does nothing of the SQL's on this machine
    MariaDB,    ///< which sends a local file that LOAD DATA LOCAL names
    SQLite,     ///< which runs the SQL in the process, with the functions that the driver adds
};

/// The client of an engine of that name, as a driver or a provider tells it ("PostgreSQL", "MariaDB",
/// "MySQL", "SQLite").
SqlClient sqlClientOf(const QString& dbmsName);

/// What SQL from the input would make that client do and may not, as "calls blob_export(), which SQL from
/// the input may not: it writes any file of this machine"; empty when nothing.
QString refusalOfInputSql(const QString& sql, SqlClient client);

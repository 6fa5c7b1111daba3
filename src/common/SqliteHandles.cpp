#include "common/SqliteHandles.h"

#include "host/GlobalParameters.h"

#include <cstring>

namespace {

constexpr std::pair<int, const char*> resultTexts[] = {
    {SQLITE_ERROR, "SQL error or missing database"},
    {SQLITE_INTERNAL, "Internal logic error in SQLite"},
    {SQLITE_PERM, "Access permission denied"},
    {SQLITE_ABORT, "Callback routine requested an abort"},
    {SQLITE_BUSY, "The database file is locked"},
    {SQLITE_LOCKED, "A table in the database is locked"},
    {SQLITE_NOMEM, "A malloc() failed"},
    {SQLITE_READONLY, "Attempt to write a readonly database"},
    {SQLITE_INTERRUPT, "Operation terminated by sqlite3_interrupt()"},
    {SQLITE_IOERR, "Some kind of disk I/O error occurred"},
    {SQLITE_CORRUPT, "The database disk image is malformed"},
    {SQLITE_NOTFOUND, "Unknown opcode in sqlite3_file_control()"},
    {SQLITE_FULL, "Insertion failed because database is full"},
    {SQLITE_CANTOPEN, "Unable to open the database file"},
    {SQLITE_PROTOCOL, "Database lock protocol error"},
    {SQLITE_EMPTY, "Database is empty"},
    {SQLITE_SCHEMA, "The database schema changed"},
    {SQLITE_TOOBIG, "String or BLOB exceeds size limit"},
    {SQLITE_CONSTRAINT, "Abort due to constraint violation"},
    {SQLITE_MISMATCH, "Data type mismatch"},
    {SQLITE_MISUSE, "Library used incorrectly"},
    {SQLITE_NOLFS, "Uses OS features not supported on host"},
    {SQLITE_AUTH, "Authorization denied"},
    {SQLITE_FORMAT, "Auxiliary database format error"},
    {SQLITE_RANGE, "2nd parameter to sqlite3_bind out of range"},
    {SQLITE_NOTADB, "File opened that is not a database file"},
    {SQLITE_NOTICE, "Notifications from sqlite3_log()"},
    {SQLITE_WARNING, "Warnings from sqlite3_log()"},
    {SQLITE_ROW, "sqlite3_step() has another row ready"},
    {SQLITE_DONE, "No Error:sqlite3_step() has finished executing"},
};

int isStopped(void* parameters)
{
    return static_cast<const GlobalParameters*>(parameters)->runningState == RunningState::Stopped;
}

} // namespace

int rollBackLeftJournal(sqlite3* database)
{
    // A journal beside a name that now names another file, or none, is not this file's to roll back.
    int moved = 0;
    sqlite3_file_control(database, "main", SQLITE_FCNTL_HAS_MOVED, &moved);
    if (sqlite3_db_readonly(database, "main") != 0 || moved != 0)
        return SQLITE_ROW;
    SqliteStatement query;
    const int code = prepareSqlite(query, database, "SELECT count(*) FROM sqlite_master");
    return code == SQLITE_OK ? sqlite3_step(query.get()) : code;
}

void SqliteCloser::operator()(sqlite3* database) const
{
    rollBackLeftJournal(database);
    dropGuard(database);
    sqlite3_close_v2(database);
}

int openSqlite(SqliteDatabase& database, const QString& path, int flags, SqliteSchema schema,
               SqliteReach reach, int* systemError)
{
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    database.reset(handle);
    if (code != SQLITE_OK) {
        if (systemError)
            *systemError = handle ? sqlite3_system_errno(handle) : 0;
        database.reset();
        return code;
    }
    // fts3_tokenizer() with two arguments would have SQLite call whatever address a text gives.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, schema == SqliteSchema::Trusted, nullptr);
    guardConnection(handle, reach);
    return code;
}

int prepareSqlite(SqliteStatement& statement, sqlite3* database, const QString& sql)
{
    statement.reset();
    sqlite3_stmt* handle = nullptr;
    const int code = compileUnderGuard(database, &handle, sql.toUtf8(), [&] {
        return sqlite3_prepare16_v2(database, sql.utf16(), -1, &handle, nullptr);
    });
    statement.reset(handle);
    return code;
}

int execSqlite(sqlite3* database, const QString& sql)
{
    return compileUnderGuard(database, nullptr, {}, [&] {
        return sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    });
}

qint64 selectInteger(sqlite3* database, const QString& sql)
{
    SqliteStatement query;
    prepareSqlite(query, database, sql);
    return query && sqlite3_step(query.get()) == SQLITE_ROW ? sqlite3_column_int64(query.get(), 0) : -1;
}

QString selectText(sqlite3* database, const QString& sql)
{
    SqliteStatement query;
    prepareSqlite(query, database, sql);
    return query && sqlite3_step(query.get()) == SQLITE_ROW ? sqliteColumnText(query.get(), 0) : QString();
}

void interruptWhenStopped(sqlite3* database, const GlobalParameters* parameters)
{
    constexpr int instructionsBetweenChecks = 100000;
    sqlite3_progress_handler(database, instructionsBetweenChecks, parameters ? isStopped : nullptr,
                             const_cast<GlobalParameters*>(parameters));
}

QString sqliteColumnText(sqlite3_stmt* statement, int column)
{
    const auto* units = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
    return QString(units, sqlite3_column_bytes16(statement, column) / 2);
}

QString sqliteErrorText(int code)
{
    for (const auto& [known, text] : resultTexts)
        if (known == code)
            return text;
    return "SQLite Unknown Error";
}

QString sqliteFailure(sqlite3* database)
{
    QString reason = QString::fromUtf8(sqlite3_errmsg(database));
    // Such as "No space left on device", which SQLite calls a disk I/O error.
    if (const int code = sqlite3_errcode(database), error = sqlite3_system_errno(database);
        error != 0 && (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN))
        reason += QString(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    return reason;
}

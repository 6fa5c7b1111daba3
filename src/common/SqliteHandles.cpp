#include "common/SqliteHandles.h"

#include "host/GlobalParameters.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

/// When each connection that `openSqlite` made was opened, as the system tells the times of files.
std::mutex openedMutex;
std::unordered_map<sqlite3*, timespec> openedAt;

bool isBefore(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

/// The files of the connection's databases that it only reads, and beside which it has left the empty log and
/// the index of SQLite's write-ahead mode, which a connection makes to read a file in that mode, made or
/// taken up since it opened. Only a connection that may write removes them, as the last one of the file
/// closes.
std::vector<std::string> logsLeftBy(sqlite3* database, const timespec& since)
{
    std::vector<std::string> files;
    for (int i = 0; const char* name = sqlite3_db_name(database, i); ++i) {
        const char* file = sqlite3_db_filename(database, name);
        if (i == 1 || !file || !*file || sqlite3_db_readonly(database, name) != 1)
            continue;
        struct stat log {
        }, index{};
        const std::string path = file;
        if (::lstat((path + "-wal").c_str(), &log) == 0 && S_ISREG(log.st_mode) && log.st_size == 0 &&
            ::lstat((path + "-shm").c_str(), &index) == 0 && S_ISREG(index.st_mode) &&
            !isBefore(index.st_ctim, since) &&
            // A journal left by a writer that failed would be rolled back by a connection that may write.
            ::access((path + "-journal").c_str(), F_OK) != 0)
            files.push_back(path);
    }
    return files;
}

/// Has SQLite remove the empty log and index of the file, which it does only where no other connection holds
/// the file: a connection that may write, and writes nothing, reads it and closes.
void removeEmptyLog(const std::string& file)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        sqlite3_db_readonly(handle, "main") == 0) {
        sqlite3_set_authorizer(handle, nullptr, nullptr);
        sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    sqlite3_close(handle);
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
    std::vector<std::string> logs;
    {
        const std::lock_guard lock(openedMutex);
        if (const auto opened = openedAt.find(database); opened != openedAt.end()) {
            logs = logsLeftBy(database, opened->second);
            openedAt.erase(opened);
        }
    }
    sqlite3_close_v2(database);
    for (const std::string& file : logs)
        removeEmptyLog(file);
}

int openSqlite(SqliteDatabase& database, const QString& path, int flags, SqliteSchema schema,
               SqliteReach reach, int* systemError)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (handle && (flags & SQLITE_OPEN_READONLY)) {
        const std::lock_guard lock(openedMutex);
        openedAt[handle] = now;
    }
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

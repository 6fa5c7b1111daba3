#include "sqlite/SqliteConnection.h"

#include "common/Pause.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

/// The index of the first attached database: 0 is the main one, 1 the temporary one.
constexpr int firstAttached = 2;

/// Errors of the file itself, which the SQL had no part in.
bool concernsFile(int code)
{
    constexpr int codes[] = {SQLITE_PERM, SQLITE_BUSY,     SQLITE_READONLY, SQLITE_IOERR, SQLITE_CORRUPT,
                             SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_PROTOCOL, SQLITE_NOLFS, SQLITE_NOTADB};
    return std::find(std::begin(codes), std::end(codes), code & 0xff) != std::end(codes);
}

QString reasonText(const QString& message, int systemError, const QString& file)
{
    QString reason = "SQLite says: " + message;
    // Such as "No space left on device", which SQLite calls a disk I/O error.
    if (systemError != 0)
        reason += " (" + QString::fromLocal8Bit(std::strerror(systemError)) + ')';
    if (!file.isEmpty())
        reason += ", file '" + file + "'";
    return reason;
}

/// The open connections of the process.
struct OpenConnection {
    QString file;
    sqlite3* database;
    std::thread::id thread;
    QString action;
};
std::mutex openConnectionsLock;
std::map<const void*, OpenConnection> openConnections;

void forget(const void* connection)
{
    const std::lock_guard lock(openConnectionsLock);
    openConnections.erase(connection);
}

/// SQLite tries a file that it may not create or write once more, read-only, and keeps the error of that: "No
/// such file or directory" for a new file in a folder that refuses it.
int creationError(const QString& path, int flags, int error)
{
    if (error != ENOENT || !(flags & SQLITE_OPEN_CREATE) || QFileInfo::exists(path))
        return error;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0 || errno == ENOENT ? error : errno;
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    forget(this);
}

void configureSqliteMemory(int memMax)
{
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
    const sqlite3_int64 limit = sqlite3_int64(memMax) << 20;
    if (sqlite3_soft_heap_limit64(-1) < limit)
        sqlite3_soft_heap_limit64(limit);
}

bool SqliteConnection::open(const QString& path, int flags, SqliteSchema schema, SqliteReach reach)
{
    // The host calls an action on one thread at a time, so the connection needs no lock.
    int error = 0;
    if (const int code = openSqlite(database, path, flags | SQLITE_OPEN_NOMUTEX, schema, reach, &error);
        code != SQLITE_OK) {
        const bool isFile = !path.isEmpty() && path != ":memory:";
        openFailure = reasonText(sqlite3_errstr(code), creationError(path, flags, error),
                                 isFile ? QFileInfo(path).absoluteFilePath() : "");
        return true;
    }
    openFailure.clear();
    openedName = path;
    openedFile = QFileInfo(path).canonicalFilePath();
    if (!openedFile.isEmpty()) {
        const std::lock_guard lock(openConnectionsLock);
        openConnections.insert_or_assign(
            this, OpenConnection{openedFile, get(), std::this_thread::get_id(), action.label()});
    }
    sqlite3_busy_handler(get(), keepsWaiting, this);
    interruptWhenStopped(get(), action.globalParameters);
    return false;
}

/// Waits like sqlite3_busy_timeout, which could not be stopped.
int SqliteConnection::keepsWaiting(void* connection, int attempts)
{
    auto& self = *static_cast<SqliteConnection*>(connection);
    if (attempts == 0)
        self.endOfWait.setRemainingTime(self.timeOut, Qt::PreciseTimer);
    const std::chrono::milliseconds pause(std::min(attempts + 1, 50));
    return self.mayWait && !self.endOfWait.hasExpired() && self.lockHolderOnThisThread().isEmpty() &&
           !pauseUnlessStopped(*self.action.globalParameters, pause);
}

QString SqliteConnection::lockHolderOnThisThread() const
{
    const std::lock_guard lock(openConnectionsLock);
    for (const auto& [connection, other] : openConnections)
        if (connection != this && other.file == openedFile && other.thread == std::this_thread::get_id() &&
            sqlite3_txn_state(other.database, nullptr) != SQLITE_TXN_NONE)
            return other.action;
    return {};
}

bool SqliteConnection::wasStopped() const
{
    const int code = sqlite3_errcode(get());
    return (code == SQLITE_INTERRUPT || code == SQLITE_BUSY) &&
           action.globalParameters->runningState == RunningState::Stopped;
}

bool SqliteConnection::fail(const QString& message, bool ofMainFile)
{
    if (!wasStopped()) {
        action.fail(message);
        logReason(LogError, ofMainFile);
    }
    return true;
}

void SqliteConnection::warn(const QString& message, bool ofMainFile)
{
    if (!wasStopped()) {
        action.warn(message);
        logReason(LogWarning, ofMainFile);
    }
}

void SqliteConnection::logReason(LogLevel level, bool ofMainFile) const
{
    if (!database) {
        if (!openFailure.isEmpty())
            MainUI::addLog(level, openFailure);
        return;
    }
    const int code = sqlite3_extended_errcode(get());
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    const QString message = QString::fromUtf8(sqlite3_errmsg(get()));
    // With files attached, the error may be of any of them.
    const bool namesFile = ofMainFile && concernsFile(code) && !sqlite3_db_name(get(), firstAttached);
    const QString file = namesFile ? QString::fromUtf8(sqlite3_db_filename(get(), "main")) : QString();
    MainUI::addLog(level, reasonText(message, systemError(code), file));
    // SQLite calls the file read-only where its folder refuses the journal.
    if (code == SQLITE_READONLY_DIRECTORY && namesFile)
        MainUI::addLog(level,
                       "The folder '" + QFileInfo(file).absolutePath() +
                           "' cannot be written, and the journal of a write goes there beside the file.");
    if (const QString holder = lockHolderOnThisThread(); !holder.isEmpty() && (code & 0xff) == SQLITE_BUSY)
        MainUI::addLog(level,
                       "The file is locked by " + holder +
                           " in the same chain of this graph, which cannot let it go while this "
                           "action waits: read and write the file in two chains, or write into a table "
                           "that exists, in fewer rows than commitInterval.");
}

/// 0 where the system gave none, or none is known.
int SqliteConnection::systemError(int code) const
{
    if (code == SQLITE_READONLY_DIRECTORY)
        return EACCES;
    // SQLite opens a file that it may not write read-only, and keeps no reason: the file's mode, or a file
    // system mounted read-only.
    if (code == SQLITE_READONLY) {
        const char* const name = sqlite3_db_filename(get(), "main");
        return name && *name && ::access(name, W_OK) != 0 ? errno : 0;
    }
    // SQLite reports a write that the disk refuses or cuts short as full, and keeps no number for it; SQL may
    // also have capped the file's size.
    if ((code & 0xff) == SQLITE_FULL)
        return selectInteger(get(), "PRAGMA page_count") < selectInteger(get(), "PRAGMA max_page_count")
                   ? ENOSPC
                   : 0;
    if ((code & 0xff) != SQLITE_IOERR && (code & 0xff) != SQLITE_CANTOPEN)
        return 0;
    if (const int error = sqlite3_system_errno(get()); error != 0)
        return error;
    int error = 0;
    sqlite3_file_control(get(), "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    return error;
}

const char* journalModeStatement(int lockingMode)
{
    constexpr const char* pragmas[] = {"PRAGMA journal_mode = DELETE", "PRAGMA journal_mode = WAL",
                                       "PRAGMA journal_mode = OFF"};
    return lockingMode >= JournalDelete && lockingMode <= JournalOff ? pragmas[lockingMode] : nullptr;
}

bool SqliteConnection::setJournalMode(int lockingMode)
{
    const char* pragma = journalModeStatement(lockingMode);
    if (!pragma)
        return false;
    journalMode = JournalMode(lockingMode);
    // Defensive mode ignores a journal mode of OFF, with which a crash can corrupt the file: the user chose
    // that.
    if (journalMode == JournalOff)
        sqlite3_db_config(get(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    execute(pragma);
    // An interrupted statement is rolled back, which takes a journal.
    if (journalMode == JournalOff)
        interruptWhenStopped(get(), nullptr);
    return true;
}

void SqliteConnection::begin(int lockingMode)
{
    if (!inTransaction() && setJournalMode(lockingMode))
        execute("BEGIN TRANSACTION");
}

bool SqliteConnection::commit()
{
    mayWait = true;
    // The user's own SQL may have ended the transaction, and so may an error that was reported.
    int code = inTransaction() ? execute("COMMIT") : SQLITE_OK;
    // Where another connection reads the file, the transaction stays open, and a writer tries its commit
    // again every second, as a row; not where the reader is this graph's own chain, which waits for the
    // commit.
    for (int attempt = 1; (code & 0xff) == SQLITE_BUSY && attempt < commitAttempts && inTransaction() &&
                          !isHeldByOwnChain() && action.isRunning();
         ++attempt) {
        action.warn("Warning: database is busy. Waiting 1sec. before retry");
        if (pauseUnlessStopped(*action.globalParameters, std::chrono::seconds(1)))
            break;
        code = execute("COMMIT");
    }
    if (code != SQLITE_OK) {
        fail("Error: cannot commit to sqlite database '" +
             QString::fromUtf8(sqlite3_db_filename(get(), "main")) + "': " + sqliteErrorText(code));
        execute("ROLLBACK");
        return true;
    }
    if (journalMode == JournalWal)
        execute("PRAGMA wal_checkpoint");
    return false;
}

bool SqliteConnection::commitAndFlush()
{
    if (commit())
        return true;
    sqlite3_db_cacheflush(get());
    return false;
}

bool SqliteConnection::fileHasMoved() const
{
    int moved = 0;
    return database && sqlite3_file_control(get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
}

bool SqliteConnection::nameLeadsElsewhere() const
{
    return fileHasMoved() || (database && QFileInfo(openedName).canonicalFilePath() != openedFile);
}

bool SqliteConnection::undoJournalLeftBehind()
{
    // Without a journal SQLite does not undo another's, and the next connection that has one would undo it
    // over what this one writes. Under the write lock no living connection has a journal open.
    if (journalMode != JournalOff)
        return false;
    QFile journal(QString::fromUtf8(sqlite3_filename_journal(sqlite3_db_filename(get(), "main"))));
    char first = 0;
    if (!journal.open(QIODevice::ReadOnly) || !journal.getChar(&first) || first == 0)
        return false;
    execute("ROLLBACK");
    execute("PRAGMA journal_mode = DELETE");
    selectInteger(get(), "SELECT count(*) FROM sqlite_master");
    execute("PRAGMA journal_mode = OFF");
    return true;
}

bool SqliteConnection::commitAndClose()
{
    if (!database)
        return false;
    interruptWhenStopped(get(), nullptr);
    const bool failed = commit();
    close();
    return failed;
}

void SqliteConnection::rollBackAndClose()
{
    if (inTransaction() && journalMode != JournalOff)
        execute("ROLLBACK");
    commitAndClose();
}

/// The closer rolls the journal back as well, but says nothing when it cannot.
void SqliteConnection::rollBackJournal()
{
    // Without a journal there is nothing to undo: the file may be no database, for one.
    const QString journal = QString::fromUtf8(sqlite3_db_filename(get(), "main")) + "-journal";
    if (const int code = rollBackLeftJournal(get());
        code != SQLITE_ROW && code != SQLITE_BUSY && QFileInfo::exists(journal)) {
        action.fail("Error: sqlite database '" + QString::fromUtf8(sqlite3_db_filename(get(), "main")) +
                    "' keeps an unfinished transaction, which the next connection that may write it will "
                    "undo.");
        logReason(LogError);
    }
}

void SqliteConnection::close()
{
    // The journals beside the name are another file's now: SQLite would otherwise delete the write-ahead log
    // by its name as the last connection closes, and a switch of the journal mode would too.
    if (fileHasMoved()) {
        int persist = 1;
        sqlite3_file_control(get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    } else {
        if (journalMode)
            execute("PRAGMA journal_mode = DELETE");
        rollBackJournal();
    }
    journalMode.reset();
    forget(this);
    database.reset();
}

#pragma once

#include "common/ConnectorAction.h"
#include "common/SqliteHandles.h"

#include <QDeadlineTimer>

#include <optional>

/// The attribute `lockingMode`. Any other value leaves the file's journal mode as it is.
enum JournalMode { JournalDelete, JournalWal, JournalOff };

/// The statement that sets the journal mode of `lockingMode`; null for any other value.
const char* journalModeStatement(int lockingMode);

/// Raises SQLite's process-wide soft heap limit to `memMax` MiB; never lowers it.
void configureSqliteMemory(int memMax);

/// An action's connection to a database file. Its waits and long statements end when the run is stopped.
class SqliteConnection {
public:
    SqliteConnection(ConnectorAction& action, int timeOut) : action(action), timeOut(timeOut) {}
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    /// Returns true on a failure, which the caller reports with `fail` or `warn`. A writer writes into the
    /// user's file as it is, with triggers that may call any of SpatiaLite's functions.
    bool open(const QString& path, int flags, SqliteSchema schema = SqliteSchema::Trusted,
              SqliteReach reach = SqliteReach::Nowhere);
    /// Null while it is closed.
    sqlite3* get() const { return database.get(); }
    bool inTransaction() const { return database && !sqlite3_get_autocommit(get()); }
    int execute(const QString& sql) { return execSqlite(get(), sql); }

    /// Fails the run with this message, followed by SQLite's own account of the last error, which names
    /// the table or the word at fault, or of a failed `open`; with the system's reason and the whole file
    /// name for an error of the file. An error that a stop has caused is not reported. Returns true.
    /// Without `ofMainFile`, as for a file that was to be attached, the file is not named.
    bool fail(const QString& message, bool ofMainFile = true);
    /// The same as a warning.
    void warn(const QString& message, bool ofMainFile = true);

    /// Sets the journal mode of `lockingMode`, if the file allows that now. Returns whether the rows go in
    /// transactions: any other value leaves both the journal and the transactions to the file and to SQLite.
    bool setJournalMode(int lockingMode);
    /// Sets the journal mode and opens a transaction, unless one is open or `lockingMode` wants none.
    void begin(int lockingMode);
    /// For a transaction that has its write lock. While others read the file, SQLite would otherwise wait
    /// out the time-out at every page that overflows its cache, only to keep that page in memory. A statement
    /// outside a transaction has let the lock go, and the next one waits for it again.
    void waitNoMoreUntilCommit() { mayWait = !inTransaction(); }
    /// Commits, if a transaction is open, and flushes the cache. Returns true when it has failed the run.
    bool commitAndFlush();
    /// From now on a commit that another connection holds up is tried again every second, 100 times in all.
    void retryBusyCommits() { commitAttempts = 100; }
    /// Whether a connection of this graph's chain holds the file, which it cannot let go while this one
    /// waits.
    bool isHeldByOwnChain() const { return !lockHolderOnThisThread().isEmpty(); }
    /// Whether the file's name now names another file, or none: another process has removed or replaced it
    /// since it was opened. What the connection writes then goes into a file that nobody can open any more.
    bool fileHasMoved() const;
    /// The same, or the name given to `open` now leads to another file: another process has put a file in the
    /// place of a link that led to this one.
    bool nameLeadsElsewhere() const;
    /// For a transaction with the write lock, without a journal of its own: undoes the unfinished transaction
    /// of a process that died while writing the file, and ends the transaction. Returns whether it found one;
    /// the caller then begins again.
    bool undoJournalLeftBehind();

    // Both restore the journal mode, and do nothing on a closed connection. Finalize the statements first.

    /// Returns true when the commit has failed the run.
    bool commitAndClose();
    /// Without a journal a rollback would corrupt the file: the work is committed then.
    void rollBackAndClose();

private:
    static int keepsWaiting(void* connection, int attempts);
    /// The action whose connection on this thread holds a lock of the same file: it cannot let go of it while
    /// this one waits, as in a chain that reads and writes one file. Empty when there is none.
    QString lockHolderOnThisThread() const;
    bool wasStopped() const;
    bool commit();
    void rollBackJournal();
    void close();
    void logReason(LogLevel level, bool ofMainFile = true) const;
    int systemError(int code) const;

    ConnectorAction& action;
    int timeOut;
    bool mayWait = true;
    int commitAttempts = 1;
    QDeadlineTimer endOfWait;
    std::optional<JournalMode> journalMode;
    SqliteDatabase database;
    QString openFailure;
    QString openedName;
    QString openedFile;
};

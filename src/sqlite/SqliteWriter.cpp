#include "sqlite/SqliteWriter.h"

#include "common/FilePatterns.h"

#include "common/Pause.h"
#include "common/SqlText.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using Action = ActionWriteSQLite;

void logStatement(const QString& sql)
{
    MainUI::addLog(LogDetail, "Info: About to execute the following SQL statement:\n" + sql + '\n');
}

} // namespace

SqliteWriter::SqliteWriter(ActionWriteSQLite& action)
    : action(action), table(action.expandString(action.table).trimmed()), layout(action),
      connection(action, action.timeOut)
{
    connection.retryBusyCommits();
}

bool SqliteWriter::write(const OneRow& row)
{
    if (!statement && prepareWriter(row)) {
        statement.reset();
        // Without transactions for the rows, one that is open is the table's, and would take the note's
        // removal with it.
        if (!inTransactions() && connection.inTransaction())
            connection.execute("ROLLBACK");
        // Without a journal to roll back, or a transaction, the note stays unless it goes itself.
        releaseClaim(false);
        connection.rollBackAndClose();
        return true;
    }
    sqlite3_reset(statement.get());
    if ((!connection.inTransaction() && lockFile(QString())) || checkClaim() ||
        layout.bind(statement.get(), row, rowCount) || stepRow())
        return true;
    ++rowCount;
    if (!inTransactions())
        return commitRow() || (committed = rowCount, false);
    connection.waitNoMoreUntilCommit();
    if (rowCount % action.commitInterval != 0)
        return false;
    claimChecked = false;
    if (!connection.commitAndFlush())
        return committed = rowCount, false;
    // The note went with the transaction, or stands from an earlier one: no other run has emptied the file.
    releaseClaim(false);
    return true;
}

/// Without transactions each row is one, which waits for the file as the row's statement alone would.
bool SqliteWriter::commitRow()
{
    SqliteStatement commit;
    const int prepared = prepareSqlite(commit, connection.get(), "COMMIT");
    const std::optional<int> code = prepared == SQLITE_OK ? stepWhileBusy(commit.get()) : prepared;
    if (code == SQLITE_DONE)
        return false;
    const bool failed = !code || failedStep(*code);
    if (connection.inTransaction())
        connection.execute("ROLLBACK");
    return failed;
}

bool SqliteWriter::inTransactions() const
{
    return journalModeStatement(action.lockingMode) != nullptr;
}

/// Opens a transaction with the file's write lock, waiting for it as a row does, in which the file still has
/// its name: the remover of a file takes the lock before it removes it, and rows written into a file that has
/// no name any more would be lost. It looks before as well, as SQLite reads a journal beside the name.
bool SqliteWriter::lockFile(const QString& failure)
{
    if (connection.nameLeadsElsewhere())
        return lostFile();
    SqliteStatement begin;
    if (const int code = prepareSqlite(begin, connection.get(), "BEGIN IMMEDIATE"); code != SQLITE_OK)
        return failure.isEmpty() ? failedStep(code) : connection.fail(failure);
    std::optional<int> code = stepWhileBusy(begin.get());
    // Once undone, the journal is gone; another process may yet die while it waits again.
    for (int undone = 0; code == SQLITE_DONE && undone < 10 && connection.undoJournalLeftBehind(); ++undone) {
        sqlite3_reset(begin.get());
        code = stepWhileBusy(begin.get());
    }
    if (!code)
        return true;
    if (*code != SQLITE_DONE)
        return failure.isEmpty() ? failedStep(*code) : connection.fail(failure);
    if (!connection.nameLeadsElsewhere())
        return false;
    connection.execute("ROLLBACK");
    return lostFile();
}

bool SqliteWriter::lostFile()
{
    claimCheck.reset();
    claim = 0;
    return action.fail(
        "Error: sqlite database '" + action.outputDatabasePath() +
        "' was removed or replaced by another run while this run was writing it: this run stops, "
        "and its rows are not in the file of that name.");
}

std::optional<int> SqliteWriter::stepWhileBusy(sqlite3_stmt* statement)
{
    constexpr int maxAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        const int code = sqlite3_step(statement);
        if (code != SQLITE_BUSY || !action.isRunning() || connection.isHeldByOwnChain())
            return code;
        if (attempt == maxAttempts) {
            action.fail("Error: database is busy for too long.");
            return std::nullopt;
        }
        action.warn("Warning: database is busy. Waiting 1sec. before retry");
        if (pauseUnlessStopped(*action.globalParameters, std::chrono::seconds(1)))
            return std::nullopt;
    }
}

bool SqliteWriter::step(sqlite3_stmt* statement)
{
    const std::optional<int> code = stepWhileBusy(statement);
    return !code || (*code != SQLITE_DONE && failedStep(*code));
}

bool SqliteWriter::failedStep(int code)
{
    return connection.fail("Error: error in database operation:" + sqliteErrorText(code));
}

/// A row that the note guards, in a run without transactions, is written only while the note names the run.
bool SqliteWriter::stepRow()
{
    if (!guardsEachRow())
        return step(statement.get());
    const std::optional<int> code = stepWhileBusy(statement.get());
    if (!code)
        return true;
    if ((*code == SQLITE_DONE && sqlite3_changes(connection.get()) > 0) ||
        (*code != SQLITE_DONE && *code != SQLITE_ERROR))
        return *code != SQLITE_DONE && failedStep(*code);
    // Without the note the statement writes nothing, or no longer compiles: the file has been emptied. An
    // update or a delete may also have found no row of its key.
    const std::optional<bool> names = namesThisRun();
    if (!names || !*names)
        return !names || lostTarget();
    if (*code == SQLITE_DONE)
        return false;
    // The look at the note has taken the place of the row's error, which the statement gives again.
    sqlite3_reset(statement.get());
    return failedStep(*code);
}

bool SqliteWriter::runStatement(const QString& sql, const QString& failure, bool* absent)
{
    SqliteStatement prepared;
    const int code = prepareSqlite(prepared, connection.get(), sql);
    if (absent && code == SQLITE_ERROR) {
        *absent = true;
        return false;
    }
    if (code != SQLITE_OK)
        return connection.fail(failure);
    const std::optional<int> stepped = stepWhileBusy(prepared.get());
    return !stepped || (*stepped != SQLITE_DONE && connection.fail(failure));
}

bool SqliteWriter::writeEmptyResult()
{
    if (wouldDropItsTarget())
        return true;
    if (action.dataBaseMode == Action::DeleteFile)
        return removeOldLink(false) ||
               (QFile::exists(action.outputDatabasePath()) && (open() || removeUnderLock()));
    if ((replacesTable() && (lacksTableName() || hasOtherNames())) || open())
        return true;
    const bool failed =
        replacesTable() && (claimTarget() || (!connection.inTransaction() && lockFile(emptyingFailure())) ||
                            dropOrEmptyTable(tableExists()));
    return commitAndClose() || failed;
}

bool SqliteWriter::commitAndClose()
{
    statement.reset();
    const bool kept = releaseClaim(true);
    const bool writing = connection.inTransaction();
    if (connection.commitAndClose())
        return true;
    layout.reportLosses();
    if (writing)
        committed = rowCount;
    // The end of the run closes once more what a stop in the end of its input has closed.
    if (prepared && action.globalParameters->runningState == RunningState::Stopped &&
        !std::exchange(stopReported, true))
        reportStop();
    return kept;
}

/// A stop leaves the rows written before it in place of what they replace: the host says only that it came.
void SqliteWriter::reportStop() const
{
    const char* const verbs[] = {"added", "updated", "deleted", "inserted or replaced"};
    const QString rows = QString("%1 %2").arg(committed).arg(committed == 1 ? "row" : "rows");
    const QString file = "sqlite database '" + openedPath + "'";
    const QString target = "table '" + table + "' of " + file;
    if (action.dataBaseMode == Action::DeleteFile && committed == 0)
        action.warn("Warning: the run was stopped: " + file +
                    " has been emptied, and holds neither its old content nor any row of this run.");
    else if (action.dataBaseMode == Action::DeleteFile)
        action.warn("Warning: the run was stopped: " + file + " now holds the " + rows +
                    " written before the stop, in table '" + table + "', in place of its old content.");
    else if (replacesTable())
        action.warn("Warning: the run was stopped: " + target + " now holds the " + rows +
                    " written before the stop, in place of its old rows.");
    else
        action.warn("Warning: the run was stopped: " + target + " keeps its old rows, and the " + rows + " " +
                    verbs[std::clamp(action.operation, 0, 3)] + " before the stop.");
}

bool SqliteWriter::prepareWriter(const OneRow& row)
{
    if (layout.chooseColumns(row) || lacksTableName() || layout.lacksColumns() || wouldDropItsTarget() ||
        findsNoTable())
        return true;
    const bool replacesFile = action.dataBaseMode == Action::DeleteFile;
    if ((replacesFile && removeOldLink(true)) || open() || hasOtherNames())
        return true;
    if (replacesFile && QFile::exists(action.outputDatabasePath())) {
        if (emptyOldFile())
            return true;
        // A stop from here on, as while the rows wait for the file, leaves it without its old content.
        prepared = true;
    }
    if (claimTarget() || prepareTable() || prepareStatement())
        return true;
    prepared = true;
    // Each transaction takes the file's write lock with its first row.
    if (!connection.inTransaction())
        connection.setJournalMode(action.lockingMode);
    if (action.lockingMode == JournalWal)
        connection.execute("PRAGMA wal_autocheckpoint=0");
    // An interruption undoes the whole transaction, and one insert is never long.
    if (!needsOldRows())
        interruptWhenStopped(connection.get(), nullptr);
    return false;
}

bool SqliteWriter::lacksTableName() const
{
    return table.isEmpty() && action.fail("SQLite error: No table name?");
}

bool SqliteWriter::needsOldRows() const
{
    return action.operation == Action::Update || action.operation == Action::Delete;
}

bool SqliteWriter::wouldDropItsTarget() const
{
    const bool deletesFile =
        action.dataBaseMode == Action::DeleteFile && QFile::exists(action.outputDatabasePath());
    return needsOldRows() && (replacesTable() || deletesFile) &&
           action.fail(QString("Error: cannot %1 rows inside the dropped table '%2'.")
                           .arg(action.operation == Action::Update ? "update" : "delete", table));
}

/// A new file, or one that is missing, holds no table that a mode which creates none could write into.
/// Refused before anything is touched, with the error that the first row would meet, and why.
bool SqliteWriter::findsNoTable() const
{
    if (createsTable())
        return false;
    const QString path = action.outputDatabasePath();
    const QString error = QString("Error SQLite: no such table: %1\n").arg(table);
    if (action.dataBaseMode == Action::DeleteFile)
        return action.fail(error + QString("Error: cannot write rows into the new sqlite database '%1': "
                                           "tableMode %2 creates no table '%3' in it.")
                                       .arg(path)
                                       .arg(action.tableMode)
                                       .arg(table));
    return !QFileInfo::exists(path) &&
           action.fail(error + QString("Error: cannot write rows into sqlite database '%1': there is no such "
                                       "file, and tableMode %2 creates no table '%3'.")
                                   .arg(path)
                                   .arg(action.tableMode)
                                   .arg(table));
}

/// SQLite keeps a file's journal, and its write-ahead log, beside the name through which it opened it: runs
/// that write one file through two of its names would each miss what the other has written there, lose rows
/// and damage the file. The name that a link leads to is the file's own, and the same for every run.
bool SqliteWriter::hasOtherNames() const
{
    struct stat status {};
    const QString path = action.outputDatabasePath();
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_nlink <= 1)
        return false;
    return action.fail(
        QString("Error: sqlite database '%1' has %2 names (hard links): runs and programs that "
                "write it through different names would lose rows and damage it, so this run "
                "writes nothing. Write into a copy of its own, or remove its other names.")
            .arg(path)
            .arg(qulonglong(status.st_nlink)));
}

bool SqliteWriter::replacesTable() const
{
    return action.tableMode == Action::DropAndCreate || action.tableMode == Action::DropAndCreateFullText ||
           action.tableMode == Action::CreateOrEmpty;
}

bool SqliteWriter::createsTable() const
{
    return replacesTable() || action.tableMode == Action::CreateIfMissing ||
           action.tableMode == Action::CreateFullTextIfMissing;
}

bool SqliteWriter::removeOldFile() const
{
    return QFile::exists(action.outputDatabasePath()) && failsToRemove();
}

/// Removing a link leaves its target alone: the new file takes the link's place. It waits, as `timeOut` says,
/// until no other run is writing the target, and replaces the link under the target's lock: a run that writes
/// it through the link looks at the name under that lock, before each transaction, and would otherwise commit
/// its rows into a file that the name no longer leads to. Where a new file follows, an empty one takes the
/// link's place at once.
bool SqliteWriter::removeOldLink(bool isReplaced)
{
    const QFileInfo link(action.outputDatabasePath());
    if (!link.isSymLink())
        return false;
    if (!link.exists())
        return isReplaced ? failsToReplaceLink() : failsToRemove();
    if (open())
        return true;
    // No connection can be writing what is no database.
    if (const int code = connection.execute("BEGIN IMMEDIATE"); code != SQLITE_OK && code != SQLITE_NOTADB)
        return connection.fail("Error: cannot delete old sqlite database '" + link.filePath() + "'.");
    const bool failed =
        !connection.nameLeadsElsewhere() && (isReplaced ? failsToReplaceLink() : failsToRemove());
    connection.rollBackAndClose();
    return failed;
}

/// Puts an empty file, which is an empty database, in the link's place in one step, so that the name leads to
/// a file at every moment: a run that looks at it between a removal and the new file would find none.
bool SqliteWriter::failsToReplaceLink() const
{
    const QString path = action.outputDatabasePath();
    const QByteArray name = QFile::encodeName(path);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QByteArray empty =
            name + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const int descriptor = ::open(empty.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (descriptor < 0)
            continue;
        ::close(descriptor);
        if (std::rename(empty.constData(), name.constData()) == 0)
            return false;
        error = errno;
        ::unlink(empty.constData());
        break;
    }
    action.fail("Error: cannot delete old sqlite database '" + path + "'.");
    MainUI::addLog(LogError, "The system says: " + QString::fromLocal8Bit(std::strerror(error)) + ", file '" +
                                 QFileInfo(path).absoluteFilePath() + "'");
    return true;
}

bool SqliteWriter::failsToRemove() const
{
    QFile file(action.outputDatabasePath());
    if (file.remove())
        return false;
    action.fail("Error: cannot delete old sqlite database '" + file.fileName() + "'.");
    MainUI::addLog(LogError, "The system says: " + file.errorString() + ", file '" +
                                 QFileInfo(file).absoluteFilePath() + "'");
    return true;
}

/// Empties the open file once no other connection is writing it, waiting as `timeOut` says. Removing a file
/// that another process is writing would let that process commit its rows into a file without a name.
///
/// It drops all that the file holds in one transaction of the file's own journal mode, which every other
/// connection follows as it follows any write. Only a file whose tables cannot be dropped, a damaged one or
/// one with a virtual table of a module that this connection lacks, is reset as a whole.
bool SqliteWriter::emptyOldFile()
{
    int code = connection.execute("BEGIN IMMEDIATE");
    // No connection can be writing what is no database. Another run may have put one in its place meanwhile.
    if (code == SQLITE_NOTADB) {
        const bool moved = connection.fileHasMoved();
        return commitAndClose() || (!moved && removeOldFile()) || open() || (moved && emptyOldFile());
    }
    // A file that holds nothing, as one that this run has just made, only gets the note.
    const bool holdsAnything = code == SQLITE_OK && !holdsNothing();
    if (code == SQLITE_OK && (!holdsAnything || (code = dropAll()) == SQLITE_OK) &&
        (code = noteInEmptiedFile()) == SQLITE_OK && (code = commitWhileBusy()) == SQLITE_OK) {
        // The old file's pages go with them. Where that fails, the file is empty all the same.
        if (holdsAnything)
            connection.execute("VACUUM");
        return false;
    }
    claim = 0;
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_ERROR) {
        connection.execute("ROLLBACK");
        return resetOldFile();
    }
    const bool failed =
        connection.fail("Error: cannot delete old sqlite database '" + action.outputDatabasePath() + "'.");
    connection.execute("ROLLBACK");
    return failed;
}

/// Commits, trying again every second while a reader holds the file, as a row does. Returns SQLite's result
/// code.
int SqliteWriter::commitWhileBusy()
{
    SqliteStatement commit;
    if (const int code = prepareSqlite(commit, connection.get(), "COMMIT"); code != SQLITE_OK)
        return code;
    const std::optional<int> code = stepWhileBusy(commit.get());
    return !code ? SQLITE_BUSY : *code == SQLITE_DONE ? SQLITE_OK : *code;
}

bool SqliteWriter::holdsNothing()
{
    return selectInteger(connection.get(), "SELECT count(*) FROM sqlite_master") == 0 &&
           selectInteger(connection.get(), "PRAGMA freelist_count") == 0 &&
           selectInteger(connection.get(), "PRAGMA user_version") == 0 &&
           selectInteger(connection.get(), "PRAGMA application_id") == 0;
}

/// Drops every view, virtual table (with its own tables) and table, with their indexes and triggers, and
/// the numbers that the file kept. Returns SQLite's result code.
int SqliteWriter::dropAll()
{
    for (;;) {
        SqliteStatement query;
        int code =
            prepareSqlite(query, connection.get(),
                          "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND (name "
                          "NOT LIKE 'sqlite\\_%' ESCAPE '\\' OR name LIKE 'sqlite\\_stat%' ESCAPE "
                          "'\\') ORDER BY rootpage <> 0, type = 'table' LIMIT 1");
        if (code == SQLITE_OK && (code = sqlite3_step(query.get())) == SQLITE_DONE)
            break;
        if (code != SQLITE_ROW)
            return code;
        const QString drop = QString("DROP %1 %2")
                                 .arg(sqliteColumnText(query.get(), 0).toUpper(),
                                      sqlIdentifier(sqliteColumnText(query.get(), 1)));
        query.reset();
        if (code = connection.execute(drop); code != SQLITE_OK)
            return code;
    }
    return connection.execute("PRAGMA user_version = 0; PRAGMA application_id = 0");
}

/// Resets the file to an empty database. The reset reads the file as if it held nothing, and so would not see
/// that another connection has put it in WAL mode since this one last read it: it would write the file past
/// the other's log, whose pages would then stand for the new file's. It therefore resets the file in WAL
/// mode, which no other connection can end while this one keeps the log open, and then gives the file back
/// its journal mode.
bool SqliteWriter::resetOldFile()
{
    const qint64 schemaVersion = selectInteger(connection.get(), "PRAGMA schema_version");
    const QString journalMode = selectText(connection.get(), "PRAGMA journal_mode");
    if ((connection.execute("PRAGMA journal_mode = WAL") & 0xff) == SQLITE_BUSY)
        return connection.fail("Error: cannot delete old sqlite database '" + action.outputDatabasePath() +
                               "'.");
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
    const int code = connection.execute("VACUUM");
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    if (code != SQLITE_OK)
        return connection.fail("Error: cannot delete old sqlite database '" + action.outputDatabasePath() +
                               "'.");
    // Another connection in WAL mode keeps it, as it would have kept it in any case.
    if (journalMode != "wal" && !journalMode.isEmpty())
        connection.execute("PRAGMA journal_mode = " + journalMode);
    return continueSchemaVersion(schemaVersion);
}

/// The emptied file counts the versions of its schema from 1 again. A connection that read the old schema at
/// a version that the new one reaches would take the new tables for the old ones, and read or write the pages
/// of others; past any version that they can have read, each of them reads the new schema.
bool SqliteWriter::continueSchemaVersion(qint64 old)
{
    // Well past the changes that other connections may have made between the count and the emptying.
    constexpr qint64 margin = 1000;
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    const int code = connection.execute("PRAGMA schema_version = " + QString::number(old + margin));
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return code != SQLITE_OK &&
           connection.fail("Error: cannot delete old sqlite database '" + action.outputDatabasePath() + "'.");
}

/// Once no other connection is writing the file, waiting as `timeOut` says, and under its exclusive lock,
/// which no other connection holds between its transactions: one that writes it afterwards finds it gone
/// before it writes, where it would otherwise commit its rows into a file without a name. Not when another
/// run has removed or replaced the file since this one opened it: the file of that name is not this run's.
bool SqliteWriter::removeUnderLock()
{
    const QString path = action.outputDatabasePath();
    // No connection can be writing what is no database.
    if (const int code = connection.execute("BEGIN EXCLUSIVE"); code != SQLITE_OK && code != SQLITE_NOTADB)
        return connection.fail("Error: cannot delete old sqlite database '" + path + "'.");
    const QStringList others = otherTables();
    const bool failed = !connection.nameLeadsElsewhere() && failsToRemove();
    if (!failed) {
        for (const char* journal : {"-journal", "-wal", "-shm"})
            QFile::remove(path + journal);
        if (!others.isEmpty())
            action.warn("Warning: no row to write: sqlite database '" + path +
                        "' is deleted, and with it the tables '" + others.join("', '") +
                        "' that it held besides '" + table + "'.");
    }
    return commitAndClose() || failed;
}

bool SqliteWriter::open()
{
    const QString path = action.outputDatabasePath();
    if (action.createDir)
        QDir().mkpath(QFileInfo(path).path());
    // For an empty name SQLite would open a temporary file, and the rows would vanish with it.
    if (path.isEmpty())
        return action.fail("Error: cannot open sqlite database ''.");
    openedPath = path;
    if (connection.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return connection.fail("Error: cannot open sqlite database '" + path + "'." +
                               reasonOf(whyUnwritable(path)));
    return false;
}

/// The old rows go in the transaction of the first new ones, and stay if that is rolled back. Where that is
/// not open, the table has a transaction of its own.
bool SqliteWriter::prepareTable()
{
    if (!createsTable())
        return false;
    const QString failure = "Error: cannot create table '" + table + "'.";
    const bool ownTransaction = !connection.inTransaction();
    if (ownTransaction && lockFile(failure))
        return true;
    if (replacesTable()) {
        const std::optional<bool> exists = tableExists();
        if (dropOrEmptyTable(exists))
            return true;
        if (exists == true && action.tableMode == Action::CreateOrEmpty)
            return ownTransaction && runStatement("COMMIT", emptyingFailure());
    }
    if (const int code = execute(layout.createStatement(table)); code != SQLITE_OK)
        return connection.fail("Error: cannot create table '" + table + "': " + sqliteErrorText(code));
    // Its commit waits for a reader as a row's does.
    return ownTransaction && runStatement("COMMIT", failure);
}

/// Nothing when the file cannot be read.
std::optional<bool> SqliteWriter::tableExists()
{
    SqliteStatement query;
    int code = prepareSqlite(query, connection.get(),
                             "SELECT 1 FROM sqlite_master WHERE type='table' AND name=" + sqlLiteral(table) +
                                 " COLLATE NOCASE");
    if (code == SQLITE_OK)
        code = sqlite3_step(query.get());
    return code == SQLITE_ROW || code == SQLITE_DONE ? std::optional(code == SQLITE_ROW) : std::nullopt;
}

/// The notes of the other runs of the table go once it is empty, in the same transaction where there is one:
/// a run that fails to empty it, or ends before, leaves their rows, and they would fail as if the rows were
/// gone.
bool SqliteWriter::dropOrEmptyTable(std::optional<bool> exists)
{
    return emptyTable(exists) || (claim != 0 && takeOthersNotes() && connection.fail(emptyingFailure()));
}

bool SqliteWriter::emptyTable(std::optional<bool> exists)
{
    if (action.tableMode != Action::CreateOrEmpty)
        return (!exists || execute("DROP TABLE IF EXISTS " + sqlIdentifier(table) + ';') != SQLITE_OK) &&
               connection.fail("Error: cannot drop old table '" + table + "'.");
    if (!exists)
        return connection.fail("Error: cannot test if table '" + table + "' exists.");
    return *exists && execute("DELETE FROM " + sqlIdentifier(table) + ';') != SQLITE_OK &&
           connection.fail("Error: cannot delete content from table '" + table + "'.");
}

bool SqliteWriter::prepareStatement()
{
    const QString sql =
        layout.writeStatement(table, guardsEachRow() ? "EXISTS (SELECT 1 FROM " + sqlIdentifier(notes) +
                                                           " WHERE name = " + sqlLiteral(table) +
                                                           " AND run = " + QString::number(claim) + ")"
                                                     : QString());
    logStatement(sql);
    // SQLite reads an unknown "key" in a WHERE clause as a text, and would silently match no row.
    int code =
        needsOldRows() ? prepareSqlite(statement, connection.get(), layout.keyQuery(table)) : SQLITE_OK;
    if (code == SQLITE_OK)
        code = prepareSqlite(statement, connection.get(), sql);
    return code != SQLITE_OK && connection.fail("Error SQLite: " + sqliteErrorText(code));
}

int SqliteWriter::execute(const QString& sql)
{
    logStatement(sql);
    return connection.execute(sql);
}

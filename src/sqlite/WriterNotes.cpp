// The notes with which the runs that write one file make sure that no other run has emptied their target.

#include "sqlite/SqliteWriter.h"

#include "common/SqlText.h"

#include <QRandomGenerator>

namespace {

using Action = ActionWriteSQLite;

/// Names, for each table, the runs that are writing it. A run that empties the table or the file takes the
/// notes of the others away, and each run looks for its own before each transaction. It goes with the last
/// note.
const QString claimTable = "quorvela_writers";

/// As SQLite keeps it, which tells the writers' table from a user's; `ifMissing` for the statement that makes
/// it.
QString notesDefinition(const QString& notes, bool ifMissing = false)
{
    return QString("CREATE TABLE ") + (ifMissing ? "IF NOT EXISTS " : "") + sqlIdentifier(notes) +
           "(name TEXT NOT NULL COLLATE NOCASE, run INT NOT NULL, PRIMARY KEY(name, run))";
}

} // namespace

std::optional<bool> SqliteWriter::namesThisRun()
{
    SqliteStatement query;
    const int code =
        prepareSqlite(query, connection.get(),
                      "SELECT count(*) FROM " + sqlIdentifier(notes) + " WHERE name = " + sqlLiteral(table) +
                          " AND run = " + QString::number(claim));
    if (code == SQLITE_ERROR)
        return false;
    if (code != SQLITE_OK && failedStep(code))
        return std::nullopt;
    const std::optional<int> step = stepWhileBusy(query.get());
    if (!step || (*step != SQLITE_ROW && failedStep(*step)))
        return std::nullopt;
    return sqlite3_column_int64(query.get(), 0) > 0;
}

bool SqliteWriter::guardsEachRow() const
{
    return claim != 0 && !journalModeStatement(action.lockingMode);
}

/// In the first transaction, before anything is written, and in that which empties the target. A run that
/// empties the file or the table between another's commits would otherwise leave the other's later rows in
/// its own table, and the other would end as if all of its rows were there.
bool SqliteWriter::claimTarget()
{
    // Where the rows have no transactions, the note has one of its own: a run that ends could otherwise take
    // the table of notes away between its making and the note.
    const bool inTransactions = connection.setJournalMode(action.lockingMode);
    if (lockFile(emptyingFailure()) || targetsNotes())
        return true;
    // A run that has emptied the file noted itself in that transaction; another may have emptied it since.
    if (claim != 0) {
        const std::optional<bool> noted = namesThisRun();
        if (!noted || !*noted)
            return !noted || lostTarget();
    } else if (noteThisRun()) {
        return true;
    }
    // Without transactions, each row looks at the note itself.
    if (!inTransactions)
        return runStatement("COMMIT", emptyingFailure());
    if (prepareSqlite(claimCheck, connection.get(),
                      "UPDATE " + sqlIdentifier(notes) + " SET run = run WHERE name = " + sqlLiteral(table) +
                          " AND run = " + QString::number(claim)) != SQLITE_OK)
        return connection.fail(emptyingFailure());
    return false;
}

bool SqliteWriter::noteThisRun()
{
    const std::optional<QString> found = findNotesTable();
    if (!found)
        return connection.fail(emptyingFailure());
    notes = *found;
    const qint64 run = newRun();
    const QString name = sqlLiteral(table);
    const QString claims = sqlIdentifier(notes);
    // A file that was no database, or was reset, is emptied without a note: another run may have emptied it
    // as well since this one did, and begun to fill it.
    const QString note =
        action.dataBaseMode == Action::DeleteFile
            ? "INSERT INTO " + claims + " SELECT " + name + ", " + QString::number(run) +
                  " WHERE NOT EXISTS (SELECT 1 FROM sqlite_master WHERE tbl_name <> " + sqlLiteral(notes) +
                  ") AND NOT EXISTS (SELECT 1 FROM " + claims + ")"
            : "INSERT INTO " + claims + " VALUES (" + name + ", " + QString::number(run) + ")";
    if (execute(notesDefinition(notes, true)) != SQLITE_OK || execute(note) != SQLITE_OK)
        return connection.fail(emptyingFailure());
    if (sqlite3_changes(connection.get()) != 1)
        return lostTarget();
    claim = run;
    return false;
}

/// In the transaction that empties the file, after all that it held has gone. What another run or program
/// writes into the file once it is committed comes after the replacement, and stays beside this run's rows.
/// Returns SQLite's result code.
int SqliteWriter::noteInEmptiedFile()
{
    const std::optional<QString> found = findNotesTable();
    if (!found)
        return SQLITE_ERROR;
    notes = *found;
    const qint64 run = newRun();
    int code = execute(notesDefinition(notes));
    if (code == SQLITE_OK)
        code = execute("INSERT INTO " + sqlIdentifier(notes) + " VALUES (" + sqlLiteral(table) + ", " +
                       QString::number(run) + ")");
    if (code == SQLITE_OK)
        claim = run;
    return code;
}

qint64 SqliteWriter::newRun()
{
    return qint64(QRandomGenerator::global()->generate64() >> 2) + 1;
}

/// Returns true on a failure, which the caller reports.
bool SqliteWriter::takeOthersNotes()
{
    return execute("DELETE FROM " + sqlIdentifier(notes) + " WHERE name = " + sqlLiteral(table) +
                   " AND run <> " + QString::number(claim)) != SQLITE_OK;
}

/// The first of quorvela_writers, quorvela_writers_2, ... that is absent or the writers' own: a table, view
/// or index of that name that the user made is neither written nor dropped. Nothing when the file cannot be
/// read.
std::optional<QString> SqliteWriter::findNotesTable()
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? claimTable : claimTable + '_' + QString::number(n);
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            continue;
        SqliteStatement query;
        if (prepareSqlite(query, connection.get(),
                          "SELECT sql FROM sqlite_master WHERE name = " + sqlLiteral(name) +
                              " COLLATE NOCASE") != SQLITE_OK)
            return std::nullopt;
        const int code = sqlite3_step(query.get());
        if (code == SQLITE_DONE ||
            (code == SQLITE_ROW && sqliteColumnText(query.get(), 0) == notesDefinition(name)))
            return name;
        if (code != SQLITE_ROW)
            return std::nullopt;
    }
}

/// Another run's notes, or those of a run that was killed, are no table of the user's: rows written into
/// them, or their removal, would make the runs that are still writing fail as if their rows were gone.
bool SqliteWriter::targetsNotes()
{
    SqliteStatement query;
    if (prepareSqlite(query, connection.get(),
                      "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = " +
                          sqlLiteral(table) + " COLLATE NOCASE") != SQLITE_OK ||
        sqlite3_step(query.get()) != SQLITE_ROW ||
        sqliteColumnText(query.get(), 1) != notesDefinition(sqliteColumnText(query.get(), 0)))
        return false;
    return connection.fail("Error: table '" + table + "' of sqlite database '" + action.outputDatabasePath() +
                           "' holds the notes of the runs that write the file, or of runs that were killed "
                           "while writing it: this run writes nothing into it. Choose another table name.");
}

QString SqliteWriter::emptyingFailure() const
{
    if (!replacesTable() && action.dataBaseMode != Action::DeleteFile)
        return "Error: cannot write into table '" + table + "' of sqlite database '" +
               action.outputDatabasePath() + "'.";
    if (action.dataBaseMode == Action::DeleteFile)
        return "Error: cannot delete old sqlite database '" + action.outputDatabasePath() + "'.";
    if (action.tableMode == Action::CreateOrEmpty)
        return "Error: cannot delete content from table '" + table + "'.";
    return "Error: cannot drop old table '" + table + "'.";
}

/// Writing the note of the run takes the file's write lock, under which no other run can empty it.
bool SqliteWriter::checkClaim()
{
    if (!claimCheck || std::exchange(claimChecked, true))
        return false;
    sqlite3_reset(claimCheck.get());
    const std::optional<int> code = stepWhileBusy(claimCheck.get());
    if (!code)
        return true;
    if (*code == SQLITE_DONE && sqlite3_changes(connection.get()) == 1)
        return false;
    // An error here is a note, or a table of notes, that another run has removed.
    return *code == SQLITE_DONE || *code == SQLITE_ERROR ? lostTarget() : failedStep(*code);
}

bool SqliteWriter::lostTarget()
{
    claimCheck.reset();
    claim = 0;
    return action.fail("Error: another run has emptied sqlite database '" + action.outputDatabasePath() +
                       "' or its table '" + table +
                       "' while this run was writing it: this run stops, and leaves the file to that run.");
}

/// The notes of other runs stay; the table of notes goes with the last. It waits for the file as a row does,
/// in a transaction of its own where the rows have none: another run could otherwise note itself between the
/// count and the drop.
bool SqliteWriter::releaseClaim(bool endsRun)
{
    claimCheck.reset();
    const qint64 run = std::exchange(claim, 0);
    if (run == 0 || !connection.get())
        return false;
    const QString claims = sqlIdentifier(notes);
    const QString failure = "Error: cannot take the note of this run out of the table '" + notes +
                            "' of sqlite database '" + action.outputDatabasePath() + "'.";
    const bool ownTransaction = !connection.inTransaction();
    if (ownTransaction && lockFile(failure))
        return true;
    // Without its note, or a table of notes, another run has emptied the target since this one last
    // committed.
    bool absent = false;
    const bool failed = runStatement("DELETE FROM " + claims + " WHERE name = " + sqlLiteral(table) +
                                         " AND run = " + QString::number(run),
                                     failure, &absent);
    const bool lost = !failed && (absent || sqlite3_changes(connection.get()) == 0);
    bool dropFailed = false;
    if (!failed && !lost && selectInteger(connection.get(), "SELECT count(*) FROM " + claims) == 0)
        dropFailed = runStatement("DROP TABLE " + claims, failure);
    if (ownTransaction && connection.inTransaction()) {
        if (failed || lost || dropFailed)
            connection.execute("ROLLBACK");
        else
            dropFailed = runStatement("COMMIT", failure);
    }
    return failed || dropFailed || (lost && endsRun && lostTarget());
}

/// The user's tables of the open file but the target; none when it cannot be read.
QStringList SqliteWriter::otherTables()
{
    SqliteStatement query;
    if (prepareSqlite(
            query, connection.get(),
            "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' AND name <> " +
                sqlLiteral(table) + " COLLATE NOCASE ORDER BY name") != SQLITE_OK)
        return {};
    QStringList names;
    while (sqlite3_step(query.get()) == SQLITE_ROW)
        if (const QString name = sqliteColumnText(query.get(), 0);
            sqliteColumnText(query.get(), 1) != notesDefinition(name))
            names.append(name);
    return names;
}

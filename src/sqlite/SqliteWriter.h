#pragma once

#include "sqlite/SqliteConnection.h"
#include "sqlite/TableLayout.h"

/// The file and the table of one run of writeSQLite. Nothing is touched before the first row, and not
/// before the settings have been checked. A true result means that the run has failed or was stopped.
class SqliteWriter {
public:
    explicit SqliteWriter(ActionWriteSQLite& action);

    bool write(const OneRow& row);
    bool hasWritten() const { return rowCount > 0; }
    /// In place of any row: removes what the rows would have replaced.
    bool writeEmptyResult();

    bool commitAndClose();

private:
    bool prepareWriter(const OneRow& row);
    void reportStop() const;
    bool lacksTableName() const;
    bool needsOldRows() const;
    bool wouldDropItsTarget() const;
    bool findsNoTable() const;
    bool hasOtherNames() const;
    bool replacesTable() const;
    /// Leaving the table alone, any mode but the six creates nothing.
    bool createsTable() const;
    bool removeOldFile() const;
    bool removeOldLink(bool isReplaced);
    bool failsToRemove() const;
    bool failsToReplaceLink() const;
    bool emptyOldFile();
    bool holdsNothing();
    int commitWhileBusy();
    int dropAll();
    bool resetOldFile();
    bool continueSchemaVersion(qint64 old);
    bool removeUnderLock();
    QStringList otherTables();
    bool open();
    bool prepareTable();
    std::optional<bool> tableExists();
    bool dropOrEmptyTable(std::optional<bool> exists);
    bool emptyTable(std::optional<bool> exists);
    bool prepareStatement();
    int execute(const QString& sql);
    bool claimTarget();
    bool noteThisRun();
    int noteInEmptiedFile();
    static qint64 newRun();
    bool checkClaim();
    /// Returns true when it has failed the run, and then leaves the note. At the end of a run, a note that
    /// another run has taken away fails it.
    bool releaseClaim(bool endsRun);
    std::optional<QString> findNotesTable();
    bool targetsNotes();
    bool takeOthersNotes();
    /// Returns true when it has failed the run with `failure`. With `absent`, a statement that does not
    /// compile, for want of its table, is not run and sets it.
    bool runStatement(const QString& sql, const QString& failure, bool* absent = nullptr);
    /// Whether the note still names this run; nothing when that cannot be read, and the run has failed.
    std::optional<bool> namesThisRun();
    bool lostTarget();
    /// The failure of the step that empties the target.
    QString emptyingFailure() const;
    /// Steps through busy results as the rows do; nothing once it has failed the run.
    std::optional<int> stepWhileBusy(sqlite3_stmt* statement);
    bool step(sqlite3_stmt* statement);
    bool failedStep(int code);
    bool stepRow();
    bool guardsEachRow() const;
    bool inTransactions() const;
    bool commitRow();
    /// With an empty `failure`, a failure is one of a row.
    bool lockFile(const QString& failure);
    bool lostFile();

    ActionWriteSQLite& action;
    const QString table;
    TableLayout layout;
    SqliteConnection connection;
    SqliteStatement statement;
    quint64 rowCount = 0;
    quint64 committed = 0;
    QString openedPath;
    /// Once the target has been emptied or opened for the rows.
    bool prepared = false;
    bool stopReported = false;
    /// While a run writes its target, the file holds a note of it, in the table `notes`, and the run makes
    /// sure that it is still there before the first row of each transaction. A run that empties the target
    /// takes the notes of the others away.
    qint64 claim = 0;
    QString notes;
    SqliteStatement claimCheck;
    bool claimChecked = true;
};

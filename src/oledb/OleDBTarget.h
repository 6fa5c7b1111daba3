#pragma once

#include "connections/OleDBCommands.h"
#include "oledb/BoundColumns.h"
#include "oledb/ParameterRecord.h"
#include "oledb/WriteErrors.h"

/// The database's side of a run of upsertOleDB: the session, the table's rowset or the statement, and the
/// transaction. A true result ends the run; the reason is in the log.
class OleDBTarget {
public:
    OleDBTarget(ActionUpsertOleDB& action, BoundColumns columns);
    OleDBTarget(const OleDBTarget&) = delete;
    ~OleDBTarget();

    /// Connects, and gets ready for rows like this one.
    bool open(const OneRow& row);
    /// Puts the row into the block, and gives null; or else the status with which it leaves unwritten.
    /// That may have failed the run.
    Cell add(const OneRow& row);
    /// Sends the block, and sets the status of each of its rows that the provider tells about.
    bool write(std::span<Cell> statuses);
    bool isCommitDue() const { return transaction && rowsSinceCommit >= quint64(action.commitInterval); }
    bool commit();
    /// After a commit, at the same isolation level.
    bool beginNextTransaction();
    /// Commits the rows that have been written, unless `commits` is false: then the session goes without a
    /// commit, which rolls back.
    bool finish(bool commits);

private:
    bool insertsIntoRowset() const { return effectiveOperation == ActionUpsertOleDB::RowsetInsert; }

    // OleDBTargetSetUp.cpp
    bool connect();
    void chooseRowsetProperties(const ComPtr<IDBInitialize>& dataSource);
    bool describeTable(OleDBColumns& described);
    bool describeThroughSelect(OleDBColumns& described);
    bool bindColumns(const OneRow& row, std::span<const DBCOLUMNINFO> described);
    bool prepareRowset();
    bool prepareStatement();
    bool reopenTable();
    HRESULT openRowset();
    bool createAccessor(DBACCESSORFLAGS kind);
    void closeTable();
    bool startTransaction();
    bool failSetUp(const QString& reason);

    // OleDBTarget.cpp
    Cell refuseTooLong(const OneRow& row, ParameterRecord::Overflow overflow);
    bool updateRowset(std::span<Cell> statuses);
    bool executeRow(Cell& status);
    bool executeBlock(std::span<Cell> statuses);
    bool readResults(IMultipleResults& results, std::span<Cell> statuses);
    void countRows(quint64 count);

    ActionUpsertOleDB& action;
    const BoundColumns columns;
    WriteErrors errors;
    /// The INSERT statement takes the place of a rowset insert that the provider lacks.
    int effectiveOperation;
    const QString expandedTable;
    std::vector<DBPROP> rowsetProperties;

    ComPtr<IOpenRowset> session;
    ComPtr<ITransactionLocal> transaction;
    ComPtr<IRowset> rowset;
    ComPtr<IAccessor> accessor;
    HACCESSOR hAccessor = 0;
    ComPtr<ICommandText> commandText;
    ComPtr<IRowsetChange> rowsetChange;
    ComPtr<IRowsetUpdate> rowsetUpdate;

    ParameterRecord record;
    std::vector<unsigned char> paramBuffer;
    DBCOUNTITEM recordsInBuffer = 0;
    quint64 rowsProcessed = 0;
    quint64 rowsSinceCommit = 0;
};

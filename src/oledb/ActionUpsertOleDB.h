#pragma once

#include "common/ConnectorAction.h"

class UpsertOleDBRun;

/// Writes its input into a table through OLE DB, and hands each row on, as a rule with a status.
class ActionUpsertOleDB : public ConnectorAction {
public:
    enum Operation { RowsetInsert = 0, Insert = 1, Update = 2, Delete = 3 };
    /// Whether a block of statements is asked for the result of each row.
    enum StatusMode { NoStatus = 0, AssumeMultipleResults = 1, ForceMultipleResults = 2 };
    enum ErrorMode { AbortAlways = 0, AbortOnCritical = 1, AbortNever = 2 };

    ActionUpsertOleDB(XMLNode node, GlobalParameters* parameters);
    ~ActionUpsertOleDB() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    bool hasSideEffects() const override { return false; }

    /// Whether one execution of a statement carries several rows.
    bool isBulkStatementMode() const { return operation != RowsetInsert && rowSetBufferSize >= 2; }
    /// Whether the statement has a WHERE clause. The other operations ignore `keyCols`.
    bool usesKeys() const { return operation == Update || operation == Delete; }

    QString oledbName;
    QString table;
    int operation;
    QStringList keyCols;
    QStringList updateCols;
    bool writeAllColumns;
    int rowSetBufferSize;
    int commitInterval; ///< 0: auto-commit
    int isolationLevel; ///< 0 to 4: read uncommitted, read committed, repeatable read, serializable, snapshot
    int minColSize;     ///< the least room of a text, in bytes
    QString quote;
    bool allowStrangeChars;
    QString statusName;
    int statusMode;
    int errorMode; ///< any other value counts as `AbortOnCritical`
    bool ignoreROFlag;
    bool writeAllRows;
    QString testCol;
    QString testValue;
    QString top1;   ///< follows SELECT in the statement that describes the columns
    QString top2;   ///< ends that statement
    bool checkMeta; ///< only saved

private:
    double oldestHostVersion() const override;
    void saveContent(QTextStream& out) override;
    bool prepareRun() override;
    bool upsertOleDBRun();

    std::unique_ptr<UpsertOleDBRun> run;
};

#pragma once

#include "common/ConnectorAction.h"

class UpsertRun;

/// Writes its input into a table through ODBC, in blocks, and hands each row on with a status.
class ActionUpsertODBC : public ConnectorAction {
public:
    enum Operation { Insert = 0, Update = 1, Replace = 2, Delete = 3 };
    enum Encoding { Utf16 = 0, Utf8 = 1, Latin1 = 2 };

    ActionUpsertODBC(XMLNode node, GlobalParameters* parameters);
    ~ActionUpsertODBC() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    bool hasSideEffects() const override { return false; }

    /// Whether the statement has a WHERE clause. The other operations ignore `keyCols`.
    bool usesKeys() const { return operation == Update || operation == Delete; }
    /// The statement that writes these columns; empty when the operation lacks its columns or its keys.
    QString buildUpsertSQL(const QStringList& statementColumns) const;

    QStringList keyCols;
    QStringList updateCols;
    QString testCol;
    QString testValue;
    QString statusName;
    QString top1; ///< follows SELECT in the statement that describes the columns
    QString top2; ///< ends that statement
    QString SQL;
    QString SQLInit;
    QString SQLClose;
    int operation;
    int commitInterval; ///< 0: auto-commit
    bool passThroughAll;
    bool checkMeta;
    bool writeAllRows;
    bool writeAllColumns;
    bool allowStrangeChars;
    bool autoSQL;
    int charEncoding;
    QString table;
    QString odbcname;
    QString quote;
    int rowSetBufferSize;

private:
    double oldestHostVersion() const override;
    void saveContent(QTextStream& out) override;
    bool prepareRun() override;
    bool upsertODBCRun();

    std::unique_ptr<UpsertRun> run;
};

#pragma once

#include "common/ConnectorAction.h"

#include <memory>

/// "writeSQLite": passes every row on, and writes the chosen ones into a table of an SQLite file.
class ActionWriteSQLite : public ConnectorAction {
public:
    enum Operation { Insert, Update, Delete, Replace };
    enum DataBaseMode { DeleteFile, KeepFile };
    enum TableMode {
        DropAndCreate,
        DropAndCreateFullText,
        CreateIfMissing,
        CreateFullTextIfMissing,
        LeaveTable,
        CreateOrEmpty
    };

    ActionWriteSQLite(const XMLNode& node, GlobalParameters* parameters);
    ~ActionWriteSQLite() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    bool hasSideEffects() const override { return false; }

    virtual QString outputDatabasePath() const { return expandFile(fileName); }

    QString fileName;
    bool createDir;
    int dataBaseMode;
    QString table;
    int tableMode;

    int operation;
    QStringList keyCols;
    bool writeAll;
    QStringList updateCols;
    bool writeAllRows;
    QString testCol;
    QString testValue;

    int lockingMode;
    int commitInterval;
    int memMax;
    int timeOut;

    // Only a derived action has these among its attributes.
    QString geoColumns;   ///< names, separated by commas
    int minGeoLength = 1; ///< the shortest geohash, from 1 to 7
    bool skipGeoStrings = true;

protected:
    /// The derived action declares its own attributes, which are saved first, then `addWriterAttributes`.
    ActionWriteSQLite(const CatalogueEntry& entry, const XMLNode& node, GlobalParameters* parameters);
    void addWriterAttributes();

    bool prepareRun() override;
    /// Called at the end of a run that wrote rows and did not fail, once the file is committed and closed.
    virtual void publishDataset() {}

private:
    struct Run;

    double oldestHostVersion() const override { return 2.08; }
    void saveContent(QTextStream& out) override;
    bool writeRow();
    bool setUpFilter(const OneRow& row);
    void endOfInput();

    std::unique_ptr<Run> run;
};

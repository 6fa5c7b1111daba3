#pragma once

#include "common/ConnectorAction.h"
#include "common/SqliteCaster.h"

#include <memory>

class SqliteReader;

/// "readSQLite": the result rows of queries on an SQLite file and the files attached to it.
class ActionReadSQLite : public ConnectorAction, public CastPolicies {
public:
    enum Mode { FixedSql, FromScript, FromColumn, FromColumnWithInput };
    enum OpenMode { ReadOnly, ReadWrite, ReadWriteCreate, ReadOnlyCreate };
    enum CastMode { CastToText, CastToDouble, CastToKey };

    ActionReadSQLite(const XMLNode& node, GlobalParameters* parameters);
    ~ActionReadSQLite() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    double computeCompletion() override { return allowNullOutput ? 0.1 : -1.0; }
    bool hasSideEffects() const override;

    bool readsInput() const { return mode == FromColumn || mode == FromColumnWithInput; }

    int mode;
    QString sql;
    QString javascript;
    int nMaxRunJS;
    QString colSQL;
    bool allowNullOutput;
    bool firstRowOnly;
    bool allowError;
    bool verbose;

    QString fileName;
    QStringList attachFiles;
    QStringList attachAliases; ///< one for each file
    int openMode;
    int lockingMode;
    int memMax;
    int maxNColumn;
    int timeOut;
    bool spatialite;

    int castModeInt;
    int castModeReal;
    int castToReal1; ///< for a text that is no number, in a column declared as a real number
    int castToReal2; ///< the same in a column declared as an integer

private:
    double oldestHostVersion() const override { return blobMode == BlobMarker ? 2.08 : 3.34; }
    void saveContent(QTextStream& out) override;
    bool prepareRun() override;
    bool runReadSQLite();

    std::unique_ptr<SqliteReader> reader;
};

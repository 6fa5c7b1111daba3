#pragma once

#include "common/ConnectorAction.h"

#include <memory>

class ReadRun;
class StatusRun;

/// "readODBC": the result rows of SQL texts that are executed through an ODBC link.
class ActionReadODBC : public ConnectorAction {
public:
    enum Mode { FixedSql, FromScript, FromColumn, FromColumnWithInput, SplitSql, StatusOnly };
    enum AbortMode { OneMustSucceed, FirstMustSucceed, AllMustSucceed, IgnoreErrors };

    ActionReadODBC(const XMLNode& node, GlobalParameters* parameters);
    ~ActionReadODBC() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    double computeCompletion() override { return readsInput() ? ActionItem::computeCompletion() : -1.0; }
    bool hasSideEffects() const override;

    bool readsInput() const
    {
        return mode == FromColumn || mode == FromColumnWithInput || mode == StatusOnly;
    }

    QString odbcname;
    int mode;
    QString sql;
    QString javascript;
    int nMaxRunJS;
    QString colSQL;
    int abortMode;
    bool allowNullOutput;
    bool inLog;

    int rowSetBufferSize; ///< a run sets it to 1 when a long column, or the driver, rules blocks out
    int memMin;
    bool safeModeforBlob;
    bool useUTF16;
    QString encoding;
    bool discardUnconvertible;

    /// Of the current or the last run.
    qint64 rowsProcessed = 0;

private:
    double oldestHostVersion() const override { return !useUTF16 ? 3.6 : memMin == 1 ? 2.08 : 2.27; }
    void saveContent(QTextStream& out) override;
    bool prepareRun() override;
    bool refusesEmptySource();
    bool readODBCRun();
    bool readODBCStatusRun();

    std::unique_ptr<ReadRun> readRun;
    std::unique_ptr<StatusRun> statusRun;
};

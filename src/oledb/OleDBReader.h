#pragma once

#include "com/OleDB.h"
#include "common/ConnectorAction.h"

#include <memory>
#include <span>

/// All of readOleDB and readOleDB2 but the way in which they connect.
class OleDBReader : public ConnectorAction {
public:
    /// Where the SQL comes from, and what becomes of its results.
    enum Job { ReadTable, ReadQuery, ReadScripted, ReadFromInput, ReadFromInputAndCarry, ExecuteFromInput };

    ~OleDBReader() override;

    void setRunFunction() override;
    int closeRun() override;
    bool hasSideEffects() const override;
    double computeCompletion() override { return -1.0; }

    int job = ReadQuery;
    int maxColSizeInByte = 0;
    int rowSetBufferSize = 0;
    bool allowNullOutput = false;
    bool outputToLog = false;
    int nMaxRunJS = 0;
    QString colSQL;
    QString query;
    QString javascript;

protected:
    /// `label` names the action in the reports of failing calls.
    OleDBReader(const CatalogueEntry& entry, const char* label, const XMLNode& node,
                GlobalParameters* parameters);

    /// Declares the attributes above, and reads the query and the script.
    void readParameters(const XMLNode& node);
    /// Writes the query, the script and the end of the element.
    void saveCode(QTextStream& out) const;
    double oldestHostVersion() const override { return 2.08; }
    bool prepareRun() override;

    /// Returns true, with the reason logged, when it fails. `dataSource` may be left empty.
    virtual bool openSession(ComPtr<IOpenRowset>& session, ComPtr<IDBInitialize>& dataSource) = 0;
    /// Whether the SQL texts of the jobs that run SQL have their variables expanded.
    virtual bool expandsVariables() const { return false; }
    /// What is executed for the action's own SQL text.
    QString statementOf(const QString& sql) const
    {
        return expandsVariables() ? expandString(sql).trimmed() : sql;
    }
    /// Whether a table without columns is read as a table without rows, which it has then logged.
    virtual bool acceptsTableWithoutColumns() { return false; }
    /// Logs that the parameter which names the data source is empty. Returns true.
    bool refuseEmpty(const char* parameter);

    /// The step of the jobs that read. Connects at its first call, and closes the run at its last.
    int readOleDBRun();

private:
    enum class QueryStepResult { RowsReady, Skipped, Failed, NoMoreQueries };
    struct Run;

    bool readsOneResult() const { return job <= ReadQuery; }
    bool connect();
    bool guardInput(const ComPtr<IDBInitialize>& dataSource);
    bool startNextResult();
    QueryStepResult readOleDBExecuteNextQuery();
    bool openTable(const QString& name, ComPtr<IUnknown>& result);
    bool execute(const QString& sql, ComPtr<IUnknown>& result);
    QueryStepResult startReading(const ComPtr<IUnknown>& result, const QString& sql);
    void declareColumns(std::span<const DBCOLUMNINFO> columns);
    QString layoutProblem(std::span<const DBCOLUMNINFO> columns);
    QueryStepResult noteNoColumns(const QString& sql);
    QueryStepResult noteFailedQuery();
    bool logStatus(const QString& entry);
    bool failUnlessStopped();

    int readOleDBStatusRun();
    bool executeForStatus(const QString& sql);

    const char* const errorLabel;
    std::unique_ptr<Run> run;
};

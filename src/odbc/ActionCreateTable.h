#pragma once

#include "common/ConnectorAction.h"

/// Writes a CREATE TABLE statement that fits the rows of its input, and executes it.
class ActionCreateTable : public ConnectorAction {
public:
    enum OpMode {
        PassThrough = 0,    ///< no statement
        ApplyStored = 1,    ///< executes `sqlText` at the first row; rows pass
        FromFirstRow = 2,   ///< generates from the declared types, and executes; rows pass
        FromAllRows = 3,    ///< spools and examines the rows, generates, executes, replays them
        ApplyAndOutput = 4, ///< examines the rows, generates, executes, outputs the statement
        OutputOnly = 5      ///< the same without executing
    };

    ActionCreateTable(XMLNode node, GlobalParameters* parameters);
    ~ActionCreateTable() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    double computeCompletion() override;
    int fullTableRequiredToComputeMetas(int pin, bool* required) override;
    void clearHDFile() override;
    bool hasSideEffects() const override;

    QString odbcName; ///< an ODBC link, or "OleDB:" and an OLE DB link
    QString tableName;
    QString quote;
    bool includeDropStatement;
    bool allowStrangeChars;
    int opMode;
    bool processPartOfTheColumns;
    QStringList columnsToProcess;
    bool hasAutoIncrementPK;
    bool pkIsNotNull;
    QString pkName;
    QStringList pkList;
    double varCharF1;
    double integerF1;
    int varCharF2;
    int integerF2;
    bool useFloat53;
    QStringList manualVars;
    QStringList manualDeclarations; ///< one for each of `manualVars`
    QString generationScript;
    QString sqlText;
    bool lockSQL;

    /// `sqlText` as a graph file keeps it: a table name that took a secret, such as a value from the
    /// environment, stands there as written.
    QString sqlTextToKeep() const;
    /// `sqlText` as it is executed and given out: a table name that a graph file keeps as written has its
    /// value.
    QString sqlTextToRun() const;

    /// The input's columns as the last run has examined them.
    PinOutMetaData inputMeta;
    /// The run only fills `inputMeta`, for the panel.
    bool metaOnly = false;
    bool metaGathered = false;
    /// The panel does not offer the modes 0 to 3.
    bool hideLegacyModes;

private:
    struct Run;

    double oldestHostVersion() const override;
    void saveContent(QTextStream& out) override;
    bool prepareRun() override;
    bool hasOwnScript() const;
    QString createTableTempFilePath() const;

    bool createTableRun();
    bool passRow(const OneRow* row);
    bool examineRow(const OneRow* row);
    bool endOfRows();
    void warnOfMisfits();
    bool outputStatement();
    bool startReplay();
    bool replayRow();
    bool failSpool(const QString& what);
    bool failReplay();

    Attributes selectionAttributes;
    Attributes keyAttributes;
    std::unique_ptr<Run> run;
};

const QString& defaultCreateTableScript();

/// Has the action's script write `sqlText` for the columns of `inputMeta`, unless the text is locked.
/// Returns true, with the error flag set and the reason logged, on a failure.
bool generateCreateTableSQL(ActionCreateTable& action);

/// Executes `sqlText` on a connection of its own. Returns true when the run must end: after a failure,
/// or when the status log says so.
bool executeCreateTableSQL(ActionCreateTable& action);

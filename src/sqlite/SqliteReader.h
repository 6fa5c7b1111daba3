#pragma once

#include "common/QuerySource.h"
#include "gis/Spatialite.h"
#include "sqlite/RowConverter.h"
#include "sqlite/SqliteConnection.h"

class StatementWalker;

/// One run of readSQLite: its connection, its queries and their rows.
class SqliteReader {
public:
    SqliteReader(ActionReadSQLite& action, FloatFormat floatFormat);

    /// Fills the action's output row. False after the last row, a failure or a stop.
    bool readRow();
    /// Commits and lets go of the files; the last row stays valid. Returns true when that fails the run.
    bool close();

private:
    enum class Result {
        Row,     ///< the statement stands on a row
        NoRow,   ///< also after a failure that `allowError` tolerates
        Refused, ///< the query does not fit the output, or has failed the run
        End
    };

    bool findRow();
    Result executeNextQuery();
    Result stepStatement();
    Result executeWithoutColumns(StatementWalker& statements, int prepared);
    bool executeStatement(const StatementWalker& statements, int prepared);
    void tolerate(int code);
    /// A statement that a read-only connection refused is told why.
    void explainRefusal(LogLevel level);

    bool open();
    bool openMainFile();
    void addSpatialite();
    bool attachDatabases();
    bool opensForWriting() const;
    bool writesAreOff() const;
    bool isOwnSql() const;
    SqliteReach reach() const;

    QString declareOrCheckColumns();
    void declareColumns(const QStringList& names, const std::vector<RowConverter::Target>& targets);

    ActionReadSQLite& action;
    OneRow& output;
    QuerySource queries;
    RowConverter converter;
    int resultColumnCount = 0; ///< 0 until a query has declared the columns
    bool hasFoundRow = false;
    bool hasToldOfLaterStatements = false;

    // Released from the last to the first.
    SpatialiteCache spatialiteCache;
    SqliteConnection connection;
    SqliteStatement statement;
};

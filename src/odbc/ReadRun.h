#pragma once

#include "common/QuerySource.h"
#include "odbc/QueryChannel.h"
#include "odbc/RowBuilder.h"

/// A run of readODBC that hands on the rows of its queries, one query after another.
class ReadRun {
public:
    /// Without a decoder, text is asked for as UTF-16.
    ReadRun(ActionReadODBC& action, std::optional<TextDecoder> decoder);

    /// Returns true at the end.
    bool step();

private:
    enum class Outcome {
        Rows,     ///< a block is ready
        Finished, ///< the query has succeeded, and has nothing or nothing more to give
        Failed,
        NoQuery,
    };

    bool reachNextBlock();
    bool endsRun(Outcome outcome);
    bool isFailureFatal() const;

    std::optional<QString> nextSql();
    Outcome readODBCExecuteNextQuery();
    Outcome openResult(const QString& sql);
    Outcome withoutColumns(const QString& sql, bool isAllowed, const char* messageEnd);
    void declareColumns(const OdbcColumns& columns);
    bool differsFromDeclared(const OdbcColumns& columns) const;
    void readODBCBindColumns(OdbcColumns columns);
    Outcome readODBCFetchRowset();
    Outcome finishQuery();
    Outcome driverFailure(const char* label, const OdbcDiagnostics& reason);

    ActionReadODBC& action;
    OneRow& output;
    QuerySource queries;
    QueryChannel channel;
    std::optional<OdbcResultReader> result;
    RowBuilder rowBuilder;
    ReportLimit fetchReports;

    bool firstCall = true; ///< no query has given rows yet, so the next one declares the columns
    int columnCount = 0;   ///< of the declared result, without the input's
    bool queryGaveRows = false;
    bool anySucceeded = false;
    bool anyGaveAllItsRows = false;
    bool isServerLost = false;
};

#pragma once

#include "common/CappedWarning.h"
#include "connections/ODBCConnection.h"
#include "odbc/ParameterFiller.h"
#include "odbc/ReportLimit.h"
#include "odbc/UpsertColumns.h"

#include <map>

#include <optional>

/// The database's side of a run of upsertODBC: the connection, the prepared statement, the transaction.
/// Dropping it rolls back what is not committed. A true result ends the run; the reason is in the log.
class UpsertTarget {
public:
    UpsertTarget(ActionUpsertODBC& action, const UpsertColumns& columns);

    /// Connects, and prepares the statement for rows like this one.
    bool open(const OneRow& row);
    /// Puts the row into the block.
    bool add(const OneRow& row) { return filler->add(row); }
    /// The status of the block's rows; null when the run must end.
    Cell executeBlock();
    bool isCommitDue() const;
    bool commitDue();
    /// The normal end of a transaction: the last commit...
    bool commitLast();
    /// ... and then `SQLClose`, committed too.
    bool closeSession();

private:
    bool lacksColumns();
    bool prepareUpsertStatement(const OneRow& row);
    bool executeSessionSQL(const QString& sql, const char* label);
    bool commit(const char* label);
    bool isStopped() const;

    bool endsRun(const BlockResult& failure);
    const char* lossThrough(const OdbcDiagnostics& diagnostics) const;
    Cell statusOf(const BlockResult& result, int rows);

    ActionUpsertODBC& action;
    const UpsertColumns& columns;
    ODBCSession session;
    OdbcCanceller canceller;
    std::optional<ParameterBlock> parameters;
    std::optional<ParameterFiller> filler;

    qint64 rowsPendingCommit = 0;
    bool hasUncommittedChanges = false;
    std::map<SQLRETURN, ReportLimit> errorCounts;
    CappedWarning wrongCounts{"WARNING: some more errors are not reported\n"};
};

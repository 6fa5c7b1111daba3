#pragma once

#include "common/QuerySource.h"
#include "odbc/ActionReadODBC.h"
#include "odbc/QueryChannel.h"

/// A run of readODBC that executes the SQL of each input row, and passes the row on with a "_Status".
class StatusRun {
public:
    explicit StatusRun(ActionReadODBC& action);

    /// Returns true at the end.
    bool step();

private:
    enum Status : std::uint32_t { GaveRow, GaveNoRow, StillExecuting, EmptySql, Failed };

    bool handleNextRow();
    bool start();
    Status execute(const QString& sql);
    Status failure(const char* label);

    ActionReadODBC& action;
    OneRow& output;
    QuerySource queries;
    QueryChannel channel;
    Status statusValue = GaveRow; ///< the cell of "_Status"
};

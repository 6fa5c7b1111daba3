#pragma once

#include "odbc/ActionUpsertODBC.h"

/// Which input columns a run of upsertODBC writes, and which it hands on.
struct UpsertColumns {
    /// Returns true, after failing the run, when a column is absent or its name is refused.
    bool choose(ActionUpsertODBC& action, const OneRow& row);
    /// Picks the columns as `choose` does, without failing: the name of a column that the input lacks, if
    /// any.
    QString select(const ActionUpsertODBC& action, const OneRow& row);
    /// The output columns, and the status column after them.
    PinOutMetaData describeUpsertOutput(const ActionUpsertODBC& action, const OneRow& row) const;

    /// The columns whose values the statement writes.
    QStringList statementColumns;
    /// The parameters: the statement columns, then the keys.
    QStringList paramNames;
    QVector<int> paramInputColumns;
    /// The parameters, then the columns that only pass through.
    QVector<int> outputColumns;
};

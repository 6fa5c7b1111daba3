#pragma once

#include "oledb/ActionUpsertOleDB.h"

/// Which input columns a run of upsertOleDB sends to the database.
struct BoundColumns {
    /// Returns true, after failing the run, when a column is absent or its name is refused.
    bool choose(ActionUpsertOleDB& action, const OneRow& row);

    // As the input spells them.
    QStringList written;
    QStringList keys;
    /// The places in the input row of the written columns, and then of the keys.
    QVector<int> indexes;
};

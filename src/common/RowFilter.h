#pragma once

#include "host/OneRow.h"

/// A writer's choice of rows: those whose test column, as text, is exactly the test value.
/// Until it is set up, every row is chosen.
class RowFilter {
public:
    /// Returns true when the row lacks the column.
    bool setUp(const OneRow& row, const QString& testCol, const QString& testValue);

    bool isActive() const { return column >= 0; }
    /// A missing value counts as the empty text.
    bool skips(const OneRow& row) const { return isActive() && !matches(row); }

private:
    bool matches(const OneRow& row) const;

    int column = -1;
    QString value;
};

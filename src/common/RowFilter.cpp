/*
 * Chooses rows by comparing one column's text with a fixed value.
 */
#include "common/RowFilter.h"

bool RowFilter::setUp(const OneRow& row, const QString& testCol, const QString& testValue)
{
    // A missing column leaves a negative index, which keeps the filter inactive.
    column = row.getIndexOfColumn(testCol);
    value = testValue;
    return column < 0;
}

bool RowFilter::matches(const OneRow& row) const
{
    if (!row.getMetaType(column).isText())
        return row.col(column) == value;
    const CellText text(row.cell(column));
    // UTF-16 units take two bytes: "ab" needs 4.
    return text.byteCount() == 2 * value.size() &&
           std::memcmp(text.units, value.constData(), text.byteCount()) == 0;
}

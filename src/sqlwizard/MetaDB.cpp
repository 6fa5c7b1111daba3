/*
 * Looks up columns of the last result by name or text, and stores an error as a result of one
 * column and one row.
 */
#include "sqlwizard/MetaDB.h"

#include <algorithm>

int MetaDB::columnIndex(const QString& name) const
{
    // For the header A, B, a the name "A" gives 2; a miss or an empty header counts down to -1.
    int i = header.size() - 1;
    while (i >= 0 && header[i].compare(name, Qt::CaseInsensitive) != 0)
        --i;
    return i;
}

QStringList MetaDB::columnValues(const QString& name) const
{
    QStringList values;
    // A row that is too short adds an empty string, so the list keeps one entry per row.
    if (const int column = name.isEmpty() ? 0 : columnIndex(name); column >= 0)
        for (const QStringList& row : rows)
            values.append(row.value(column));
    return values;
}

bool MetaDB::columnContains(int column, const QString& text) const
{
    return std::ranges::any_of(
        rows, [&](const QStringList& row) { return row.value(column).contains(text, Qt::CaseInsensitive); });
}

void MetaDB::setError(const QString& message)
{
    header = QStringList{"error"};
    rows = {QStringList{message}};
}

void MetaDB::clearResult()
{
    header.clear();
    rows.clear();
}

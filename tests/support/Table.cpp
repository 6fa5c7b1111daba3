/*
 * Converts between the host's rows and the plain tables that tests compare and print. `append`
 * turns a host row into values and derives typed column names from its metadata, and `metaData`
 * parses such names back into names and types. `column` relies on that parse, so its caller gives
 * a name without the type.
 */
#include "support/Table.h"

#include <cmath>

namespace {

Value valueOf(const OneRow& row, int i)
{
    if (row.isMissing(i))
        return missing;
    bool ok = false;
    return row.getMetaType(i).isText() ? Value(row.col(i)) : Value(row.colAsDouble(i, &ok));
}

bool isNaN(const Value& value)
{
    return std::holds_alternative<double>(value.content) && std::isnan(value.number());
}

} // namespace

bool Value::operator==(const Value& other) const
{
    // The variant's own comparison finds NaN unequal to itself, so two NaN cells need the second
    // test.
    return content == other.content || (isNaN(*this) && isNaN(other));
}

void Table::append(const OneRow& row)
{
    // The columns are rebuilt with each row, so they mirror the latest one instead of piling up.
    columns.clear();
    Row& values = rows.emplace_back();
    for (int i = 0; i < row.numberOfColumns(); ++i) {
        const char type = row.getMetaType(i).type;
        columns.append(type == 'U' ? row.colName(i) : row.colName(i) + ':' + type);
        values.push_back(valueOf(row, i));
    }
}

Row Table::column(const QString& name) const
{
    const int index = metaData().names.indexOf(name);
    if (index < 0) {
        // This marks the test as failed but lets it go on, with an empty row as the result.
        ADD_FAILURE() << "no column " << name << " among " << columns.join(", ");
        return {};
    }
    Row values;
    for (const Row& row : rows)
        values.push_back(row.at(index));
    return values;
}

PinOutMetaData Table::metaData() const
{
    PinOutMetaData meta;
    for (const QString& column : columns) {
        // "id:K" splits into "id" and 'K', while "name" has no ':' before its last character and
        // gets 'U'. The size test keeps ":F" from becoming an empty name.
        const bool isTyped = column.size() > 2 && column[column.size() - 2] == ':';
        meta.names.append(isTyped ? column.chopped(2) : column);
        meta.types.append({isTyped ? column.back().toLatin1() : 'U', -1});
    }
    return meta;
}

void PrintTo(const Value& value, std::ostream* out)
{
    if (value.isMissing())
        *out << "missing";
    else if (std::holds_alternative<double>(value.content))
        *out << shortestText(value.number());
    else
        PrintTo(value.text(), out);
}

void PrintTo(const Table& table, std::ostream* out)
{
    *out << '\n' << table.columns.join(", ");
    for (const Row& row : table.rows)
        *out << '\n' << testing::PrintToString(row);
}

/*
 * Turns the columns of a row into one ordered list of table fields, spells the SQL from that list
 * and binds rows to the same numbering. chooseColumns comes first and runs once, because it
 * appends to the lists that the statements and bind read. Field i belongs to parameter i + 1
 * throughout, so a change to the order of the fields has to reach the SQL and the bindings alike.
 */
#include "sqlite/TableLayout.h"

#include "common/SqlText.h"
#include "sqlite/GeoCoordinate.h"

#include <cmath>
#include <numeric>

namespace {

using Action = ActionWriteSQLite;

int bindText(sqlite3_stmt* statement, int parameter, Cell cell)
{
    const CellText text(cell);
    if (text.isMissing())
        return sqlite3_bind_null(statement, parameter);
    // SQLite would take these for a byte order mark: drop it, and after U+FFFE swap all the other bytes.
    if (text.size > 0 && (text[0] == 0xFEFF || text[0] == 0xFFFE)) {
        const QByteArray utf8 = qStringFromBytes(cell).toUtf8();
        // The converted bytes die at the end of this block, so SQLite has to copy them. The static
        // binding below makes no copy, and SQLite reads that memory only at the step.
        return sqlite3_bind_text(statement, parameter, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_text16(statement, parameter, text.units, text.byteCount(), SQLITE_STATIC);
}

int bindCell(sqlite3_stmt* statement, int parameter, char type, Cell cell)
{
    if (type == 'F')
        return isMissingDouble(cell) ? sqlite3_bind_null(statement, parameter)
                                     : sqlite3_bind_double(statement, parameter, cellDouble(cell));
    if (type == 'K')
        return isMissingKey(cell) ? sqlite3_bind_null(statement, parameter)
                                  : sqlite3_bind_int64(statement, parameter, cellKey(cell));
    return bindText(statement, parameter, cell);
}

} // namespace

bool TableLayout::chooseColumns(const OneRow& row)
{
    inputNames.clear();
    for (int column = 0; column < row.numberOfColumns(); ++column)
        inputNames << row.colName(column);
    QStringList geoNames = action.geoColumns.split(',', Qt::SkipEmptyParts);
    for (QString& name : geoNames)
        name = name.trimmed();
    QVector<int> keys;
    // With writeAll this becomes 0, 1, 2 and so on. Otherwise it starts empty, because findColumns
    // appends the named columns to it.
    QVector<int> values(action.writeAll ? row.numberOfColumns() : 0);
    std::iota(values.begin(), values.end(), 0);
    if (findColumns(row, geoNames, geoColumns) || findColumns(row, action.keyCols, keys) ||
        (!action.writeAll && findColumns(row, action.updateCols, values)))
        return true;

    // Keys go in front, so the first keyCount fields are the keys. With writeAll, four columns and
    // column 2 as key, the order is 2, 0, 1, 3. A geo column that is also a key keeps its text
    // even with skipGeoStrings.
    keyCount = keys.size();
    for (int column : keys)
        addSource(row, column);
    for (int column : values)
        if (!keys.contains(column) && !(action.skipGeoStrings && geoColumns.contains(column)))
            addSource(row, column);
    for (int column : geoColumns)
        addGeoFields(row.colName(column));
    return false;
}

bool TableLayout::findColumns(const OneRow& row, const QStringList& names, QVector<int>& columns) const
{
    for (const QString& name : names) {
        columns.append(row.getIndexOfColumn(name));
        if (columns.last() < 0)
            return action.fail("Cannot find column '" + name + "' on pin 0.");
    }
    return false;
}

void TableLayout::addSource(const OneRow& row, int column)
{
    const char type = row.getMetaType(column).type;
    // The digits of a '0' column are bound as text; the column's affinity makes them an exact integer.
    const char* sqlType = type == 'F' ? "REAL" : type == 'K' || type == '0' ? "INT" : "TEXT";
    fields.append({sqlIdentifier(row.colName(column)), sqlType});
    // Both lists grow together, so sources[i] fills fields[i]. The geo fields are added later and
    // have no source.
    sources.push_back({column, type});
}

void TableLayout::addGeoFields(const QString& name)
{
    fields.append({sqlIdentifier(name + "_lat"), "REAL"});
    fields.append({sqlIdentifier(name + "_lon"), "REAL"});
    for (int length = action.minGeoLength; length <= maxGeohashLength; ++length)
        fields.append({sqlIdentifier(name + "_geohash" + QString::number(length)), "TEXT"});
}

int TableLayout::fieldsPerGeoColumn() const
{
    // Latitude, longitude and one geohash for each length, both ends included: a minimum two below
    // the maximum gives 2 + 2 + 1 = 5. It has to agree with addGeoFields, or later geo columns
    // would be bound to the wrong parameters.
    return 2 + maxGeohashLength - action.minGeoLength + 1;
}

bool TableLayout::lacksColumns() const
{
    if (action.operation == Action::Delete)
        return keyCount == 0 && action.fail("Error: no primary key(s) for delete?");
    if (action.operation != Action::Update)
        return fields.isEmpty() && action.fail("Error: No column to insert?");
    if (keyCount == 0)
        return action.fail("Error: no primary key(s) for update?");
    // Fields that are all keys leave the SET list empty, which is no valid SQL.
    return fields.size() == keyCount && action.fail("Error: No column to update?");
}

QStringList TableLayout::spell(const QString& pattern, int first, int end) const
{
    QStringList texts;
    // The name is put in last, so a column name that contains "%2" or "%3" stays as it is. The
    // first field's parameter is ?001; explicit numbers let a statement mention parameters in
    // another order than they are bound.
    for (int i = first; i < end; ++i)
        texts.append(QString(pattern)
                         .replace("%3", QString::asprintf("?%03d", i + 1))
                         .replace("%2", fields[i].sqlType)
                         .replace("%1", fields[i].quotedName));
    return texts;
}

QString TableLayout::createStatement(const QString& table) const
{
    const int firstGeoField = int(sources.size());
    QStringList parts = spell("%1 %2", 0, keyCount);
    // Without this check, a table of keys alone would get an empty part and with it a stray comma.
    if (firstGeoField > keyCount)
        parts += spell("%1 %2", keyCount, firstGeoField).join(", ");
    parts += spell("%1 %2", firstGeoField, fields.size());
    if (keyCount > 0)
        parts += "PRIMARY KEY(" + spell("%1", 0, keyCount).join(',') + ')';

    const bool isFullText = action.tableMode == Action::DropAndCreateFullText ||
                            action.tableMode == Action::CreateFullTextIfMissing;
    // The two-argument form of arg replaces both places in one pass, so a "%2" inside the table
    // name is not expanded.
    return QString(isFullText ? "CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING FTS4(%2)"
                              : "CREATE TABLE IF NOT EXISTS %1(%2)")
        .arg(sqlIdentifier(table), parts.join(','));
}

QString TableLayout::writeStatement(const QString& table, const QString& condition) const
{
    const QString name = sqlIdentifier(table);
    const int end = fields.size();
    // A comparison with NULL is not true, so a row with a missing key updates or deletes nothing.
    const QString keys = spell("(%1=%3)", 0, keyCount).join("AND");
    const QString where =
        " WHERE (" + (condition.isEmpty() ? keys : '(' + keys + ")AND " + condition) + ");\n";
    // With key id and value name this gives UPDATE t SET name=?002 WHERE ((id=?001)): the keys
    // keep the first numbers though they stand last.
    if (action.operation == Action::Update)
        return "UPDATE " + name + " SET " + spell("%1=%3", keyCount, end).join(',') + where;
    if (action.operation == Action::Delete)
        return "DELETE FROM " + name + where;
    // VALUES takes no WHERE, so a condition needs the SELECT form, which yields one row where it
    // holds and none otherwise.
    const QString values = spell("%3", 0, end).join(',');
    return (action.operation == Action::Insert ? "INSERT INTO " : "REPLACE INTO ") + name + " (" +
           spell("%1", 0, end).join(',') + ')' +
           (condition.isEmpty() ? " VALUES (" + values + ')' : " SELECT " + values + " WHERE " + condition) +
           ";\n";
}

QString TableLayout::keyQuery(const QString& table) const
{
    // SQLite may read a double-quoted name that fits no column as a string. The qualifier rules
    // that out, so an absent key column is an error.
    return "SELECT " + spell("target.%1", 0, keyCount).join(',') + " FROM " + sqlIdentifier(table) +
           " AS target";
}

bool TableLayout::bind(sqlite3_stmt* statement, const OneRow& row, quint64 rowIndex)
{
    const bool keysOnly = action.operation == Action::Delete;
    const int count = keysOnly ? keyCount : int(sources.size());
    for (int i = 0; i < count; ++i) {
        const auto [column, type] = sources[i];
        const Cell cell = row.cell(column);
        // The keys of an update or a delete find the rows, and store nothing.
        const bool matches = i < keyCount && (keysOnly || action.operation == Action::Update);
        // SQLite turns a bound NaN into NULL. That is noted as a loss only for cells that were not
        // missing already.
        if (type == 'F' && !isMissingDouble(cell) && std::isnan(cellDouble(cell)))
            losses.note(
                matches ? ValueLosses::Kind::KeyMatchesNothing : ValueLosses::Kind::StoredAsNull, column,
                qint64(rowIndex), [] { return QString("NaN"); }, "");
        const int code = bindCell(statement, i + 1, type, cell);
        if (code != SQLITE_OK)
            return action.fail("Error: error in database operation:" + sqliteErrorText(code));
    }
    // With 3 sources and 5 fields per geo column, the second geo column starts at parameter 3 + 1
    // + 5 = 9. A delete has no such parameters.
    for (int i = 0; i < geoColumns.size() && !keysOnly; ++i)
        if (bindCoordinate(statement, count + 1 + i * fieldsPerGeoColumn(), row, geoColumns[i], rowIndex))
            return true;
    return false;
}

bool TableLayout::bindCoordinate(sqlite3_stmt* statement, int parameter, const OneRow& row, int column,
                                 quint64 rowIndex) const
{
    const GeoCoordinate coordinate =
        row.getMetaType(column).isText() ? GeoCoordinate::parse(CellText(row.cell(column))) : GeoCoordinate();
    if (coordinate.state == GeoCoordinate::State::DecimalComma)
        return action.fail(
            QString(
                "Error format in GPS coordinate: the expected format is 2 numbers separated with a space or a "
                "semicolon. The column '%1' holds '%2' on row %3.")
                .arg(row.colName(column), row.col(column).left(40))
                .arg(rowIndex));
    // Bindings outlast a reset of the statement, so each parameter of the group is set to NULL;
    // otherwise the previous row's coordinate would be written again.
    if (coordinate.state == GeoCoordinate::State::Absent) {
        for (int i = 0; i < fieldsPerGeoColumn(); ++i)
            sqlite3_bind_null(statement, parameter + i);
        return false;
    }
    sqlite3_bind_double(statement, parameter++, coordinate.latitude);
    sqlite3_bind_double(statement, parameter++, coordinate.longitude);
    const auto geohash = coordinate.geohash();
    // A prefix of a geohash is the geohash of the larger cell around it, so one string serves all
    // lengths. It is local, hence the copy by SQLite.
    for (int length = action.minGeoLength; length <= maxGeohashLength; ++length)
        sqlite3_bind_text(statement, parameter++, geohash.data(), length, SQLITE_TRANSIENT);
    return false;
}

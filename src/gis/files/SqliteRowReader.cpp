/*
 * Turns the rows of SQLite statements, one statement per file, into rows of one output table.
 * setupColumns has to accept a statement before convertRow gets its rows: the first accepted one
 * fixes the names and types in `columns`, and later ones are compared with those. convertRow then
 * picks the cast of each cell by the stored type, not by the statement.
 */
#include "gis/files/SqliteRowReader.h"

#include <algorithm>

namespace {

// Looks for words anywhere in the declared type, and the first group that matches decides:
// "VARCHAR(20)" gives 'U', "DOUBLE" 'F'. A column without a declared type, such as an expression,
// matches nothing and gives 'U'.
char typeOfDeclaration(const QString& declared, char integerType)
{
    const auto has = [&](std::initializer_list<const char*> words) {
        return std::ranges::any_of(words,
                                   [&](auto word) { return declared.contains(word, Qt::CaseInsensitive); });
    };
    // Has to come before the test for "INT", which "POINT" contains.
    if (has({"POINT", "MULTI"}))
        return 'U';
    if (has({"INT"}))
        return integerType;
    if (has({"CHAR", "CLOB", "TEXT", "POLY", "STRING"}))
        return 'U';
    if (has({"REAL", "FLOA", "DOUB"}))
        return 'F';
    return has({"BOOL"}) ? 'K' : 'U';
}

} // namespace

SqliteRowReader::SqliteRowReader(ConnectorAction& owner, OneRow& output, const CastSettings& settings,
                                 const FloatFormat& floatFormat)
    : output(output), settings(settings), caster(owner, output, settings, floatFormat)
{
}

QString SqliteRowReader::setupColumns(sqlite3_stmt* statement, const QString& fileName,
                                      const QString& geometryColumn)
{
    const bool isFirst = columns.empty();
    const int count = sqlite3_column_count(statement);
    if (!isFirst && count != int(columns.size()))
        return QString(
                   "loadShape Error(9): The file '%3' returned the wrong number of columns (valid=%1/current=%2).\n")
            .arg(QString::number(columns.size()), QString::number(count), fileName);

    // Kept apart from `columns` until the whole file is accepted, so that after a refused first
    // file the next one still counts as the first.
    std::vector<Column> found;
    for (int i = 0; i < count; ++i) {
        const Column& column = found.emplace_back(describe(statement, i, geometryColumn));
        if (column.name.isEmpty())
            return QString(
                       "loadShape Error(10): The file '%2' returned un-described columns at position %1.\n")
                .arg(QString::number(i), fileName);
        if (const QString problem = isFirst ? QString() : mismatch(column, columns[i]); !problem.isEmpty())
            return problem;
    }
    if (isFirst) {
        columns = std::move(found);
        declareOutput();
    }
    if (settings.outputFileNames) {
        fileNameCell.reset();
        // Index `count` is the one after the last data column, where declareOutput adds
        // "_Filename"; convertRow writes only below it.
        output.setColAsString(count, &fileNameCell, fileName);
    }
    return {};
}

SqliteRowReader::Column SqliteRowReader::describe(sqlite3_stmt* statement, int i,
                                                  const QString& geometryColumn) const
{
    const QString name = sqlite3_column_name(statement, i);
    // One fixed spelling, as mismatch compares names by case: "GEOMETRY" in one file and
    // "geometry" in the next still agree.
    if (geometryColumn.isEmpty() && name.compare("geometry", Qt::CaseInsensitive) == 0)
        return {"Geometry", 'U'};
    if (name.compare(geometryColumn, Qt::CaseInsensitive) == 0)
        return {name, 'U'};
    return {name, typeOfDeclaration(sqlite3_column_decltype(statement, i), settings.castModeInt ? 'K' : 'F')};
}

QString SqliteRowReader::mismatch(const Column& column, const Column& expected) const
{
    if (column.name != expected.name)
        return QString(
                   "loadShape/loadGpkg Error(11): The column '%1' does not match the name used in previous geometries(%2).\n")
            .arg(column.name, expected.name);
    // With castModeInt, INTEGER ('K') after REAL ('F') is refused; without it both are 'F' and
    // pass.
    if (column.type != expected.type)
        return QString(
                   "loadShape/loadGpkg Error(12): The meta-type of the column '%1' does not match previous geometries.\n")
            .arg(column.name);
    return {};
}

void SqliteRowReader::declareOutput()
{
    output.setNumberOfColumns(0);
    // Added in the order of `columns`, so that convertRow can use one index for the statement and
    // the output.
    for (const Column& column : columns)
        output.addColumn(column.name, MetaInfo(column.type, -1));
    if (settings.outputFileNames)
        output.addColumn("_Filename");
}

bool SqliteRowReader::convertRow(sqlite3_stmt* statement)
{
    caster.beginRow();
    Cell* cells = output.getAllColForWrite();
    for (int i = int(columns.size()) - 1; i >= 0; --i) {
        const char type = columns[i].type;
        cells[i] = type == 'F'   ? caster.toDouble(statement, i, settings.castToReal)
                   : type == 'K' ? caster.toKey(statement, i)
                                 : caster.toText(statement, i);
        // A null cell means that the cast failed; the columns before it stay unconverted.
        if (!cells[i])
            return true;
    }
    return false;
}

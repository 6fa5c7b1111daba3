#pragma once

#include "gis/files/CastSettings.h"
#include "host/OneRow.h"

/// Turns the result rows of a loader's files into output rows, for one run.
class SqliteRowReader {
public:
    SqliteRowReader(ConnectorAction& owner, OneRow& output, const CastSettings& settings,
                    const FloatFormat& floatFormat);

    /// The first file that is accepted declares the output columns; a later one must have the same.
    /// Without `geometryColumn`, the geometry is the column "geometry". Returns why the file is refused.
    QString setupColumns(sqlite3_stmt* statement, const QString& fileName, const QString& geometryColumn);

    /// Fills the output row from the statement's current row. Returns true when that has failed the run.
    bool convertRow(sqlite3_stmt* statement);

private:
    struct Column {
        QString name;
        char type;
    };

    Column describe(sqlite3_stmt* statement, int i, const QString& geometryColumn) const;
    QString mismatch(const Column& column, const Column& expected) const;
    void declareOutput();

    OneRow& output;
    CastSettings settings;
    SqliteCaster caster;
    std::vector<Column> columns;
    RowBuffer fileNameCell;
};

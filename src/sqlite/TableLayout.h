#pragma once

#include "common/SqliteHandles.h"
#include "common/ValueLosses.h"
#include "sqlite/ActionWriteSQLite.h"

/// The columns that writeSQLite writes, and the statements that follow from them. The parameters of a
/// statement are the keys, then the values, then the columns made of each geo column.
class TableLayout {
public:
    explicit TableLayout(ActionWriteSQLite& action) : action(action) {}

    // Those that return a bool return true when they have failed the run.

    bool chooseColumns(const OneRow& row);
    /// Whether the operation lacks the keys or the columns that it needs.
    bool lacksColumns() const;

    QString createStatement(const QString& table) const;
    /// A statement with a `condition` writes, changes or deletes the row only where that holds.
    QString writeStatement(const QString& table, const QString& condition = {}) const;
    /// Compiles only if the table has every key column.
    QString keyQuery(const QString& table) const;

    /// The row's cells must stay in place until the statement has been stepped.
    /// `rowIndex` counts the rows from 0, for the messages.
    bool bind(sqlite3_stmt* statement, const OneRow& row, quint64 rowIndex);
    /// Tells of the values that the file holds otherwise than they came, once a column, and forgets them.
    void reportLosses() { losses.report(action, inputNames); }

private:
    /// A column of the table.
    struct Field {
        QString quotedName;
        const char* sqlType;
    };

    /// An input column that is bound as it is.
    struct Source {
        int column;
        char type;
    };

    bool findColumns(const OneRow& row, const QStringList& names, QVector<int>& columns) const;
    void addSource(const OneRow& row, int column);
    void addGeoFields(const QString& name);
    int fieldsPerGeoColumn() const;
    bool bindCoordinate(sqlite3_stmt* statement, int parameter, const OneRow& row, int column,
                        quint64 rowIndex) const;
    /// The fields from `first` to before `end`, each by `pattern`: %1 name, %2 type, %3 parameter.
    QStringList spell(const QString& pattern, int first, int end) const;

    ActionWriteSQLite& action;
    QVector<Field> fields;
    int keyCount = 0;
    std::vector<Source> sources;
    QVector<int> geoColumns;
    QStringList inputNames;
    ValueLosses losses;
};

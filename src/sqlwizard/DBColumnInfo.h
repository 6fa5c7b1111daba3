#pragma once

#include <QString>
#include <QVector>

#include <array>

/// A column of a table or of a statement, and what the user has chosen for it.
struct DBColumnInfo {
    /// Indexes of `flags`; those before `CodeCount` also of `aliases`. Adding `Distinct` to an aggregate
    /// gives its DISTINCT form.
    enum Code { Ticked, Count, Avg, Sum, Max, Min, GroupConcat, Distinct = 6, CodeCount = 13, Sort = 14 };
    enum SortOrder { Unsorted, Ascending, Descending };

    /// The row "*", with which every list of columns begins.
    static DBColumnInfo allColumns() { return {"*", "-", 0}; }
    /// The code of an aggregate function's name; `Ticked` for any other word.
    static Code codeOfFunction(const QString& word);

    bool isAllColumns() const { return name == "*"; }
    QString defaultAlias(int code, const QString& quote = {}) const;
    /// Its items of the select list, each after a blank and before a comma: the plain one or the aggregates.
    QString selectItems(const QString& prefix, bool aggregates, const QString& quote) const;
    QString aggregateLetters() const;

    bool operator==(const DBColumnInfo&) const = default;

    QString name;
    QString type = {};
    int size = 0; ///< negative when unknown
    std::array<unsigned char, 16> flags = {};
    QVector<QString> aliases = {}; ///< an absent or empty one is the default
};

using DBColumns = QVector<DBColumnInfo>;

/// Gives each column the flags and aliases of the chosen one of its name; the others lose their flags.
void applyParsedColumns(DBColumns& columns, const DBColumns& chosen);

struct DBObjectInfo {
    /// A system object's kind is one above the ordinary one's.
    enum Kind { Table, SystemTable, View, SystemView, MaterializedView, Unknown };

    QString name;
    QString schema;
    QString comment;
    int kind = Table;
};

#pragma once

#include <QStringList>

class QTextStream;

/// The statements that write one row through '?' parameters: the columns first, then the keys.
struct WriteStatements {
    QString table; ///< as it stands in the statement
    QString quote; ///< around column names; see ColumnNames.h
    QStringList columns;
    QStringList keys;

    /// How the tests of the keys are put together.
    enum class Where {
        Plain,        ///< a=? AND b=?
        Parenthesized ///< ((a=?)AND(b=?))
    };
    Where where = Where::Plain;

    /// INSERT INTO t (a,b) VALUES (?,?)
    QString insert(const QString& verb = "INSERT") const;
    /// UPDATE t SET a=?,b=? WHERE ...
    QString update() const;
    /// DELETE FROM t WHERE ...
    QString remove() const;

    /// The quoted names, each followed by `suffix`.
    QStringList quoted(const QStringList& names, const QString& suffix = {}) const;

private:
    QString whereClause() const;
};

/// The names that are not keys, in their order.
QStringList withoutKeys(QStringList names, const QStringList& keys);

/// Ends a writer's start tag, and writes its elements "table", "keyCols" and "updateCols".
void saveTableAndColumns(QTextStream& out, const QString& table, const QStringList& keyCols,
                         const QStringList& updateCols);

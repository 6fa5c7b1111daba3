/*
 * Builds the text of parameterised INSERT, UPDATE and DELETE statements for one row, and saves the
 * table and column lists of a writer as XML. Column names pass through quoted, which also adds the
 * "=?" of assignments and key tests. The table name goes in as it is.
 */
#include "common/WriteStatements.h"

#include "common/Attributes.h"
#include "common/ColumnNames.h"

#include <QTextStream>

QString WriteStatements::insert(const QString& verb) const
{
    // The first '?' is written out and the others repeated, so three columns give (?,?,?). The
    // list of columns must not be empty.
    return verb + " INTO " + table + " (" + quoted(columns).join(',') + ") VALUES (?" +
           QString(",?").repeated(columns.size() - 1) + ')';
}

QString WriteStatements::update() const
{
    return "UPDATE " + table + " SET " + quoted(columns, "=?").join(',') + whereClause();
}

QString WriteStatements::remove() const
{
    return "DELETE FROM " + table + whereClause();
}

QStringList WriteStatements::quoted(const QStringList& names, const QString& suffix) const
{
    QStringList result;
    for (const QString& name : names)
        result.append(quotedColumn(name, quote) + suffix);
    return result;
}

QString WriteStatements::whereClause() const
{
    // Without keys nothing would follow WHERE in the plain form, so update and remove need at
    // least one.
    const QStringList tests = quoted(keys, "=?");
    return " WHERE " + (where == Where::Plain ? tests.join(" AND ") : "((" + tests.join(")AND(") + "))");
}

QStringList withoutKeys(QStringList names, const QStringList& keys)
{
    // The comparison is case-sensitive: a key "ID" leaves a column "id" in the list.
    for (const QString& key : keys)
        names.removeAll(key);
    return names;
}

void saveTableAndColumns(QTextStream& out, const QString& table, const QStringList& keyCols,
                         const QStringList& updateCols)
{
    out << ">\n  <table>" << xmlEscaped(table) << "</table>\n  <keyCols>";
    toXML(keyCols, out);
    out << "</keyCols>\n  <updateCols>";
    toXML(updateCols, out);
    out << "</updateCols>\n";
}

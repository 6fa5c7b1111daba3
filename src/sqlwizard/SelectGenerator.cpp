/*
 * Writes a Selection as a SELECT statement, with an optional clause on a line of its own. Column
 * flags decide the items, groups and sort order; clause() drops a part that has no text. Names are
 * quoted on the way, while the TOP, WHERE and LIMIT texts go in as typed.
 */
#include "sqlwizard/Identifiers.h"
#include "sqlwizard/Selection.h"

#include <QStringList>

namespace {

QString selectList(const Selection& selection, const QString& prefix, const QString& quote)
{
    QString items;
    const auto addItems = [&](bool aggregates) {
        for (const DBColumnInfo& column : selection.columns)
            items += column.selectItems(prefix, aggregates, quote);
    };
    // Outside group mode a tick on the first record, "*", stands for the whole list. value(0) also
    // copes with an empty one.
    if (selection.groupByMode || !selection.columns.value(0).flags[DBColumnInfo::Ticked])
        addItems(false);
    // A second pass, so that aggregates follow the plain columns.
    if (selection.groupByMode)
        addItems(true);
    if (!items.isEmpty())
        return items.chopped(1);
    return selection.groupByMode ? " count(*)" : ' ' + prefix + '*';
}

QString clause(const char* keyword, const QString& text)
{
    // One arg() call fills both places, so a "%2" typed in a condition, as in LIKE '%2', is not
    // taken for a marker.
    return text.trimmed().isEmpty() ? QString() : QString("\n%1 %2").arg(keyword, text.trimmed());
}

} // namespace

QString TableReference::qualifiedTableName(const QString& quote) const
{
    QString text = quoteIdentifier(name, quote);
    // Without a schema the database is left out as well.
    if (prefix == None || schema.isEmpty())
        return text;
    text.prepend(quoteIdentifier(schema, quote) + '.');
    // The user may have typed the database with its quotes.
    if (prefix == DatabaseAndSchema && !database.isEmpty())
        text.prepend(quoteIdentifier(unquoteIdentifier(database), quote) + '.');
    return text;
}

QString Selection::generateSQL(const QString& quote) const
{
    if (table.name.isEmpty())
        return {};
    const QString quotedLabel = quoteIdentifier(label, quote);
    const QString prefix = label.isEmpty() ? "" : quotedLabel + '.';
    QStringList groups;
    QStringList order;
    for (const DBColumnInfo& column : columns) {
        const QString name = prefix + quoteIdentifier(column.name, quote);
        if (groupByMode && column.flags[DBColumnInfo::Ticked] && !column.isAllColumns())
            groups.append(name);
        // Independent of the tick, so a column can sort the result without being listed.
        if (const int sort = column.flags[DBColumnInfo::Sort])
            order.append(name + (sort == DBColumnInfo::Ascending ? " ASC" : " DESC"));
    }
    return (useTop ? "SELECT TOP(" + topText + ")\n" : "SELECT\n") + selectList(*this, prefix, quote) +
           clause("FROM", table.qualifiedTableName(quote) + ' ' + quotedLabel) + clause("WHERE", whereText) +
           clause("GROUP BY", groups.join(", ")) + clause("ORDER BY", order.join(", ")) +
           clause("LIMIT", limitText);
}

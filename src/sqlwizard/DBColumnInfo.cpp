#include "sqlwizard/DBColumnInfo.h"

#include "sqlwizard/Identifiers.h"

#include <QHash>

namespace {

constexpr struct {
    const char* call;
    const char* aliasPrefix;
    char letter;
} aggregates[DBColumnInfo::CodeCount] = {
    {"", "", ' '},
    {"count(", "Count_", 'C'},
    {"avg(", "Avg_", 'A'},
    {"sum(", "Sum_", 'S'},
    {"max(", "Max_", 'X'},
    {"min(", "Min_", 'I'},
    {"GROUP_CONCAT(", "GroupConcat_", 'G'},
    {"count(DISTINCT ", "CountDistinct_", 'c'},
    {"avg(DISTINCT ", "AvgDistinct_", 'a'},
    {"sum(DISTINCT ", "SumDistinct_", 's'},
    {"max(DISTINCT ", "Max_", 'x'},
    {"min(DISTINCT ", "Min_", 'i'},
    {"GROUP_CONCAT(DISTINCT ", "GroupConcatDistinct_", 'g'},
};

} // namespace

DBColumnInfo::Code DBColumnInfo::codeOfFunction(const QString& word)
{
    for (int code = Count; code <= GroupConcat; ++code)
        if ((word + '(').compare(aggregates[code].call, Qt::CaseInsensitive) == 0)
            return Code(code);
    return Ticked;
}

QString DBColumnInfo::defaultAlias(int code, const QString& quote) const
{
    if (code < Count || code >= CodeCount)
        return name;
    return code == Count && isAllColumns() ? "Count"
                                           : quoteIdentifier(aggregates[code].aliasPrefix + name, quote);
}

QString DBColumnInfo::selectItems(const QString& prefix, bool withAggregates, const QString& quote) const
{
    const QString column = prefix + quoteIdentifier(name, quote);
    const auto alias = [&](int code) { return quoteIdentifier(aliases.value(code), quote); };
    if (!withAggregates && flags[Ticked])
        return ' ' + column + (alias(Ticked).isEmpty() ? "" : " AS " + alias(Ticked)) + ',';

    // Some engines refuse a label before the "*" of a count; without one it counts the same rows. The
    // other aggregates of all the columns need the label, as count(DISTINCT label.*) does.
    const auto aggregated = [&](int code) { return code == Count && isAllColumns() ? "*" : column; };
    QString items;
    for (int code = Count; withAggregates && code < CodeCount; ++code)
        if (flags[code])
            items += QString(" %1%2) AS %3,")
                         .arg(aggregates[code].call, aggregated(code),
                              alias(code).isEmpty() ? defaultAlias(code, quote) : alias(code));
    return items;
}

QString DBColumnInfo::aggregateLetters() const
{
    QString letters;
    for (int code = Count; code < CodeCount; ++code)
        if (flags[code])
            letters += aggregates[code].letter;
    return letters;
}

void applyParsedColumns(DBColumns& columns, const DBColumns& chosen)
{
    QHash<QString, const DBColumnInfo*> byName;
    for (auto choice = chosen.rbegin(); choice != chosen.rend(); ++choice)
        byName.insert(choice->name, &*choice);
    for (DBColumnInfo& column : columns) {
        column.flags = {};
        if (const DBColumnInfo* choice = byName.value(column.name)) {
            column.flags = choice->flags;
            column.aliases = choice->aliases;
        }
    }
}

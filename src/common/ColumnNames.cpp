#include "common/ColumnNames.h"

#include "host/MainUI.h"

#include <algorithm>

namespace {

bool refuse(const QString& message)
{
    MainUI::addLog(LogError, message);
    return true;
}

bool refusesStrangeChars(const QString& name)
{
    if (std::ranges::none_of(name, [](QChar c) { return QStringView(u" -'\"").contains(c); }))
        return false;
    return refuse(QString("ERROR: column name '%1' contains a ' ','-',''','\"' char.\n").arg(name));
}

/// Separators, comment openers, and the operators that would make an expression of a name.
bool isSyntax(QChar c)
{
    return c.isSpace() || c.isNull() || QStringView(u";(),#/*?=<>!+%&|^~{}\\").contains(c);
}

bool refusesSyntax(const QString& name)
{
    const auto found = std::ranges::find_if(name, isSyntax);
    const bool leavesQuoteOpen = name.count('`') % 2 != 0;
    if (found == name.end() && !leavesQuoteOpen)
        return false;
    return refuse(
        QString("ERROR: column name '%1' contains a '%2' char: write column names between quotes.\n")
            .arg(name, found == name.end() ? QChar('`') : *found));
}

} // namespace

QString closingQuote(const QString& quote)
{
    return quote == "[" ? "]" : quote;
}

QString quotedColumn(QString name, const QString& quote)
{
    if (quote.isEmpty())
        return name;
    const QString closing = closingQuote(quote);
    return quote + name.replace(closing, closing + closing) + closing;
}

bool checkColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote)
{
    return std::ranges::any_of(names, [&](const QString& name) {
        if (!allowStrangeChars && (refusesStrangeChars(name) || (quote.isEmpty() && refusesSyntax(name))))
            return true;
        return name.compare("key", Qt::CaseInsensitive) == 0 && refuse("ERROR: one column is named 'key'.\n");
    });
}

bool checkBareColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote)
{
    return !allowStrangeChars && quote.isEmpty() && std::ranges::any_of(names, [](const QString& name) {
        return refusesStrangeChars(name) || refusesSyntax(name);
    });
}

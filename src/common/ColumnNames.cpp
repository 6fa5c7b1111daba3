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

/// A letter, a digit or an underscore, or a dollar sign after the first character: what every engine reads as
/// a part of one identifier. A '$' in front marks a parameter, and '#' opens a comment or names a temporary
/// table.
bool isPlain(char32_t c, bool first)
{
    if (c == '_' || c == '$')
        return c == '_' || !first;
    return QChar::isLetterOrNumber(c) || (c >= 0x80 && QChar::isMark(c));
}

/// A name that stands without quotes must be one identifier, whatever else it is allowed.
bool refusesBareName(const QString& name)
{
    const QVector<uint> characters = name.toUcs4();
    int i = 0;
    while (i < characters.size() && isPlain(characters[i], i == 0))
        ++i;
    if (i == characters.size())
        return false;
    return refuse(
        QString("ERROR: column name '%1' contains a '%2' char: write column names between quotes.\n")
            .arg(name, QString::fromUcs4(&characters[i], 1)));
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
        if (!allowStrangeChars && refusesStrangeChars(name))
            return true;
        if (name.compare("key", Qt::CaseInsensitive) == 0)
            return refuse("ERROR: one column is named 'key'.\n");
        return quote.isEmpty() && refusesBareName(name);
    });
}

bool checkBareColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote)
{
    return quote.isEmpty() && std::ranges::any_of(names, [&](const QString& name) {
               return (!allowStrangeChars && refusesStrangeChars(name)) || refusesBareName(name);
           });
}

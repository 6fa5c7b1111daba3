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

/// An ASCII letter, digit, '_' or '$', or any character beyond ASCII: what PostgreSQL, MariaDB and SQLite all
/// read as a part of one identifier. A name that some engine reads otherwise fails there, as one statement.
bool isPlain(char32_t c)
{
    return c >= 0x80 || c == '_' || c == '$' || (c >= '0' && c <= '9') ||
           ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

/// One whole identifier between double quotes, whose inner double quotes are doubled. MariaDB reads double
/// quotes as a text, in which a backslash escapes the quote after it, so that "a\"" ends there and goes on:
/// a backslash inside is refused.
bool isQuotedIdentifier(const QString& name)
{
    if (name.size() < 3 || !name.startsWith('"') || !name.endsWith('"') || name.contains('\\'))
        return false;
    return !name.mid(1, name.size() - 2).remove(QLatin1String("\"\"")).contains('"');
}

/// A name that stands without quotes must be one identifier, whatever else it is allowed: nothing in it may
/// end it and go on.
bool refusesBareName(const QString& name)
{
    const QVector<uint> characters = name.toUcs4();
    auto refused = std::ranges::find_if_not(characters, isPlain);
    if (refused == characters.end() || isQuotedIdentifier(name))
        return false;
    if (name.startsWith('"') && name.contains('\\'))
        refused = std::ranges::find(characters, uint('\\'));
    return refuse(
        QString("ERROR: column name '%1' contains a '%2' char: write column names between quotes.\n")
            .arg(name, QString::fromUcs4(&*refused, 1)));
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

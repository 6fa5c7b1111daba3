#include "sqlwizard/Identifiers.h"

#include "common/ColumnNames.h"

#include <QRegularExpression>
#include <QStringList>

QString quoteIdentifier(const QString& name, const QString& quote)
{
    static const QRegularExpression bare(R"(\A(\*|[A-Za-z_][A-Za-z0-9_]*)?\z)");
    return name.contains(bare) ? name : quotedColumn(name, quote);
}

QChar closerOfName(QChar opener)
{
    return opener == '[' ? QChar(']') : QStringView(u"\"`´").contains(opener) ? opener : QChar();
}

QString unquoteIdentifier(const QString& name)
{
    const QChar closer = name.isEmpty() ? QChar() : closerOfName(name.front());
    if (closer.isNull() || name.back() != closer)
        return name;
    return name.chopped(1).mid(1).replace(QString(2, closer), closer);
}

QStringList unquoteIdentifierList(QStringList names)
{
    for (QString& name : names)
        name = unquoteIdentifier(name);
    return names;
}

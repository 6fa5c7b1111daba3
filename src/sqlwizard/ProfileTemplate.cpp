#include "sqlwizard/ProfileTemplate.h"

#include "sqlwizard/Identifiers.h"

#include <QRegularExpression>

namespace {

/// A query that is being put together, and the quote that is open at its end.
class QueryText {
public:
    void addSql(const QString& piece)
    {
        for (const QChar c : piece)
            closer = c == closer ? QChar() : !closer.isNull() ? closer : c == '\'' ? c : closerOfName(c);
        text += piece;
    }

    void addName(QString name, const QString& identifierQuote)
    {
        if (closer.isNull())
            text += quoteIdentifier(name, identifierQuote.isEmpty() ? "\"" : identifierQuote);
        else
            text += name.replace(closer, QString(2, closer));
    }

    QString text;

private:
    QChar closer;
};

} // namespace

QString expandPlaceholders(const QString& text, const CatalogueScope& scope, const QString& identifierQuote)
{
    static const QRegularExpression placeholder(R"(%(shd?|dbd?|f[tv]|[@.\[\]'"])%)");
    QueryText query;
    int copied = 0;
    for (auto matches = placeholder.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        query.addSql(text.mid(copied, match.capturedStart() - copied));
        copied = match.capturedEnd();

        const QString key = match.captured(1);
        const QString& name = key.startsWith("db") ? scope.database : scope.schema;
        if (key == "ft" || key == "fv") {
            query.addSql((key == "ft") == (scope.display < ShowViews) ? "1" : "0");
        } else if (name.isEmpty()) {
            continue;
        } else if (key.size() == 1) {
            query.addSql(key);
        } else {
            query.addName(name, identifierQuote);
            query.addSql(key.size() == 3 ? "." : "");
        }
    }
    return query.text + text.mid(copied);
}

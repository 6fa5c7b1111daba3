/*
 * Fills the placeholders of a query from left to right while tracking which quote or comment is
 * open in the output. The text between them goes through addSql(), which keeps that state;
 * addName() decides by it whether to quote a name, double the enclosing quote or leave the name
 * out.
 */
#include "sqlwizard/ProfileTemplate.h"

#include "sqlwizard/Identifiers.h"

#include <QRegularExpression>

namespace {

/// A query that is being put together, and the quote or comment that is open at its end.
class QueryText {
public:
    void addSql(const QString& piece)
    {
        for (const QChar c : piece) {
            text += c;
            if (closer.isEmpty())
                noteOpener();
            else if (QStringView(text).mid(opened).endsWith(closer))
                closer.clear();
        }
    }

    void addName(QString name, const QString& identifierQuote)
    {
        if (closer.isEmpty())
            text += quoteIdentifier(name, identifierQuote.isEmpty() ? "\"" : identifierQuote);
        else if (closer != "\n" && closer != "*/") // a name could end a comment, which does not need it
            text += name.replace(closer, closer + closer);
    }

    QString text;

private:
    void noteOpener()
    {
        const QChar quote = text.back() == '\'' ? QChar('\'') : closerOfName(text.back());
        closer = text.endsWith("--") ? "\n" : text.endsWith("/*") ? "*/" : quote.isNull() ? QString() : quote;
        opened = text.size();
    }

    QString closer;
    int opened = 0; ///< where the inside of it begins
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
            // ft gives 1 for display 0 to 2 and 0 from 3 on; fv is the reverse.
            query.addSql((key == "ft") == (scope.display < ShowViews) ? "1" : "0");
        } else if (name.isEmpty()) {
            // Without a schema its punctuation goes too: "%sh%%.%t" gives "t", not ".t".
            continue;
        } else if (key.size() == 1) {
            query.addSql(key);
        } else {
            query.addName(name, identifierQuote);
            // The three-letter keys shd and dbd bring their own dot.
            query.addSql(key.size() == 3 ? "." : "");
        }
    }
    // No name follows the tail, so the quote state need not be tracked any further.
    return query.text + text.mid(copied);
}

/*
 * Finds where quotes and comments lie in an SQL text, and uses that to blank them, to drop comment
 * lines and to cut a script into statements. SqlCover walks the text token by token and keeps a
 * flag for each character; the functions then ask it about positions, so a cover only fits the
 * text it was built from. The byte scan and the two quoting helpers at the end work without one.
 */
#include "common/SqlText.h"

#include <cctype>

#include <vector>

namespace {

/// Tells, for each position of an SQL text, whether it lies inside quotes or a comment that began
/// before it. When a quote is left open, nothing counts as inside.
class SqlCover {
public:
    explicit SqlCover(const QString& sql, SqlDialect dialect = SqlDialect::Any)
        : sql(sql), dialect(dialect), covered(sql.size())
    {
        // Each token is at least one character long, so the walk ends. Its first character stays
        // uncovered and its closing one is covered: a'b;'c sets the flags of b, the semicolon and
        // the second quote.
        for (int i = 0; i < sql.size();) {
            const int end = endOfToken(i);
            if (end < 0) {
                covered.assign(sql.size(), false);
                return;
            }
            std::fill(covered.begin() + i + 1, covered.begin() + end, true);
            i = end;
        }
    }

    bool isInside(int position) const { return covered[position]; }

private:
    static bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == '_'; }

    /// The position after the quoted text, comment or single character at `i`; negative for an open quote.
    int endOfToken(int i)
    {
        const QChar c = sql[i];
        if (c == '\'' || c == '"' || c == '`')
            return after(c, i + 1, -1);
        if (sql.midRef(i, 2) == QLatin1String("--"))
            return after("\n", i, sql.size());
        if (sql.midRef(i, 2) == QLatin1String("/*"))
            return after("*/", i + 2, sql.size());
        if (dialect == SqlDialect::Sqlite) {
            if (c == '[')
                return after("]", i + 1, -1);
            // The parentheses that may end a parameter's name hold anything, quotes too.
            return QStringView(u"$@:#").contains(c) && hasParenthesisedName(i) ? -1 : i + 1;
        }
        return c == '[' ? endOfBrackets(i) : c == '$' ? endOfDollarQuote(i) : i + 1;
    }

    /// SQLite's $a::b(...) and the like.
    bool hasParenthesisedName(int start) const
    {
        int i = start + 1;
        for (; i < sql.size(); ++i) {
            if (sql.midRef(i, 2) == QLatin1String("::"))
                ++i;
            else if (!isWordCharacter(sql[i]) && sql[i] != '$' && sql[i].unicode() < 0x80)
                break;
        }
        return i > start + 1 && i < sql.size() && sql[i] == '(';
    }

    int after(const QString& closing, int from, int otherwise) const
    {
        const int found = sql.indexOf(closing, from);
        return found < 0 ? otherwise : found + closing.size();
    }

    /// [a;b] is a name, but the brackets of ARRAY['a]'] are not quotes.
    int endOfBrackets(int start) const
    {
        for (int i = start + 1; i < sql.size() && !QStringView(u"['\"\n").contains(sql[i]); ++i)
            if (sql[i] == ']')
                return i + 1;
        return start + 1;
    }

    /// PostgreSQL's $tag$ ... $tag$.
    int endOfDollarQuote(int start) const
    {
        // A dollar sign within a word, as in a$b$, opens no quote.
        if (start > 0 && (isWordCharacter(sql[start - 1]) || sql[start - 1] == '$'))
            return start + 1;
        int i = start + 1;
        while (i < sql.size() && isWordCharacter(sql[i]))
            ++i;
        // A leading digit makes it a parameter such as $1. An empty tag passes, so $$ opens a
        // quote.
        if (i == sql.size() || sql[i] != '$' || sql[start + 1].isDigit())
            return start + 1;
        // An unclosed tag counts as a plain character, and the cover of the rest stands.
        return after(sql.mid(start, i + 1 - start), i + 1, start + 1);
    }

    // The caller's text, read only while the constructor runs: blankQuotesAndComments() overwrites
    // it while still asking isInside().
    const QString& sql;
    const SqlDialect dialect;
    std::vector<bool> covered;
};

} // namespace

QString blankQuotesAndComments(QString sql, SqlDialect dialect)
{
    const SqlCover cover(sql, dialect);
    for (int i = 0; i < sql.size(); ++i) {
        // A comment goes whole; of a quote, the opening character stays, so that a quoted name stays a name.
        const bool opensComment =
            i + 1 < sql.size() && cover.isInside(i + 1) && !cover.isInside(i) &&
            (sql.midRef(i, 2) == QLatin1String("--") || sql.midRef(i, 2) == QLatin1String("/*"));
        if (cover.isInside(i) || opensComment)
            sql[i] = ' ';
    }
    return sql;
}

QString removeSQLCommentLines(QString sql)
{
    // With one kind of line end, a search for line feeds finds every line. This precedes the
    // cover, whose positions would otherwise shift.
    sql = sql.trimmed().replace("\r\n", "\n").replace("\n\r", "\n").replace('\r', '\n');
    const SqlCover cover(sql);
    QString result;
    int runStart = 0;
    for (int line = 0, nextLine = 0; line < sql.size(); line = nextLine) {
        const int lineFeed = sql.indexOf('\n', line);
        nextLine = lineFeed < 0 ? sql.size() : lineFeed + 1;
        if (sql.midRef(line, 2) != QLatin1String("--") || cover.isInside(line))
            continue;
        // Kept lines are copied as one run when a comment line ends them: "a\n--x\nb" gives "a\n"
        // here, and the last run adds "b".
        if (const QString run = sql.mid(runStart, line - runStart).trimmed(); !run.isEmpty())
            result += run + '\n';
        runStart = nextLine;
    }
    return result += sql.midRef(runStart);
}

QVector<QString> splitSQLStatements(const QString& script, unsigned* totalLength)
{
    const QString sql = removeSQLCommentLines(script);
    const SqlCover cover(sql);
    QVector<QString> statements;
    unsigned total = 0;
    // The end of the text acts as a last semicolon, hence the <=. "a; b" gives "a" and "b", with a
    // total of 2.
    for (int start = 0, i = 0; i <= sql.size(); ++i) {
        if (i < sql.size() && (sql[i] != ';' || cover.isInside(i)))
            continue;
        if (const QString statement = sql.mid(start, i - start).trimmed(); !statement.isEmpty()) {
            statements.append(statement);
            total += statement.size();
        }
        start = i + 1;
    }
    if (totalLength)
        *totalLength = total;
    return statements;
}

QString sqlIdentifier(QString name)
{
    return '"' + name.replace('"', "\"\"") + '"';
}

int afterBlanksAndComments(const QByteArray& sql, int from)
{
    for (int i = from; i < sql.size();) {
        // The cast matters: isspace() is undefined for negative values, which bytes of UTF-8 can
        // be.
        if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else if (sql.mid(i, 2) == "--") {
            const int end = sql.indexOf('\n', i);
            // Stops at the line feed, which the next turn skips as a blank.
            i = end < 0 ? sql.size() : end;
        } else if (sql.mid(i, 2) == "/*") {
            const int end = sql.indexOf("*/", i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            return i;
        }
    }
    return sql.size();
}

QString sqlLiteral(QString text)
{
    return '\'' + text.replace('\'', "''") + '\'';
}

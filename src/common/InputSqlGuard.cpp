#include "common/InputSqlGuard.h"

#include "common/SqliteGuard.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

/// A word or a quoted name, an operator, or something that is neither (a quoted text, a number, a
/// parameter). Blanks and comments give none.
struct Token {
    enum Kind { Word, Name, Operator, Other };
    Kind kind;
    QString text;

    bool is(const char* word) const
    {
        return (kind == Word || kind == Name) && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isOperator(char c) const { return kind == Operator && text == QChar(c); }
};

/// Reads a text as the engine's own tokenizer does, so that a quote or a comment hides exactly what it
/// hides there.
class Scanner {
public:
    explicit Scanner(const QString& sql) : sql(sql) {}
    virtual ~Scanner() = default;

    std::vector<Token> tokens()
    {
        std::vector<Token> all;
        while (skipBlanksAndComments(), !atEnd())
            all.push_back(next());
        return all;
    }

protected:
    virtual bool isBlank(QChar c) const = 0;
    /// Passes over a comment, or a mark, of the dialect's own that begins at `i`, if there is one.
    virtual bool skipsOwnComment() = 0;
    virtual Token next() = 0;

    void skipBlanksAndComments()
    {
        for (;;) {
            while (!atEnd() && isBlank(sql[i]))
                ++i;
            if (skipsOwnComment())
                continue;
            if (!startsWith("/*"))
                return;
            skipPast("*/");
        }
    }

    bool atEnd() const { return i >= sql.size(); }
    QChar at(int k) const { return k < sql.size() ? sql[k] : QChar(); }
    bool startsWith(const char* text) const { return sql.midRef(i).startsWith(QLatin1String(text)); }
    void skipPast(const char* closing)
    {
        const int found = sql.indexOf(QLatin1String(closing), i);
        i = found < 0 ? int(sql.size()) : found + int(qstrlen(closing));
    }
    /// From the opening quote at `i`; an inner quote is doubled. An open one runs to the end.
    QString quoted(QChar closing, bool backslashEscapes = false)
    {
        QString inner;
        for (++i; i < sql.size(); ++i) {
            if (backslashEscapes && sql[i] == '\\') {
                inner += at(++i);
                continue;
            }
            if (sql[i] == closing && at(i + 1) != closing)
                break;
            inner += sql[i];
            i += sql[i] == closing;
        }
        ++i;
        return inner;
    }
    QString wordFrom(int start, bool (*isPart)(QChar))
    {
        for (i = start; i < sql.size() && isPart(sql[i]);)
            ++i;
        return sql.mid(start, i - start);
    }

    const QString& sql;
    int i = 0;
};

/// SQLite's: letters, digits, '_' and '$' of ASCII, and everything beyond it.
bool isSqliteNamePart(QChar c)
{
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == '_' || c == '$';
}

class SqliteScanner : public Scanner {
public:
    using Scanner::Scanner;

private:
    bool isBlank(QChar c) const override { return c.isSpace() && c.unicode() < 0x80; }

    bool skipsOwnComment() override
    {
        if (!startsWith("--"))
            return false;
        skipPast("\n");
        return true;
    }

    Token next() override
    {
        const QChar c = sql[i];
        if (c == '\'')
            return {Token::Other, quoted('\'')};
        if (c == '"' || c == '`')
            return {Token::Name, quoted(c)};
        if (c == '[') {
            const int start = ++i;
            skipPast("]");
            return {Token::Name, sql.mid(start, i - start - 1)};
        }
        if (c == '?')
            return {Token::Other, wordFrom(i + 1, isAsciiDigit).prepend(c)};
        if (c == '$' || c == '@' || c == ':' || c == '#')
            return {Token::Other, parameter()};
        if (isAsciiDigit(c) || (c == '.' && isAsciiDigit(at(i + 1))))
            return {Token::Other, number()};
        if (isSqliteNamePart(c))
            return {Token::Word, wordFrom(i, isSqliteNamePart)};
        return {Token::Operator, QString(sql[i++])};
    }

    /// $a, :a, @a, #a; SQLite also reads $a::b and $a(anything up to a blank or ')').
    QString parameter()
    {
        const int start = i++;
        while (!atEnd()) {
            if (isSqliteNamePart(sql[i]))
                ++i;
            else if (startsWith("::"))
                i += 2;
            else if (sql[i] == '(' && i > start + 1) {
                while (!atEnd() && !sql[i].isSpace() && sql[i] != ')')
                    ++i;
                i += !atEnd();
                break;
            } else
                break;
        }
        return sql.mid(start, i - start);
    }

    static bool isAsciiDigit(QChar c) { return c >= '0' && c <= '9'; }

    /// Digits and points, or letters that make it no number at all. The sign of an exponent is left for an
    /// operator, which can only make a name after it count as a call where SQLite would see none.
    QString number()
    {
        const int start = i;
        while (!atEnd() && (isSqliteNamePart(sql[i]) || sql[i] == '.'))
            ++i;
        return sql.mid(start, i - start);
    }
};

/// MariaDB's: a version comment /*!...*/ holds code, unless its number is above the server's version, '--'
/// makes a comment only before a blank, and a backslash escapes a quote unless the session's SQL mode says
/// otherwise.
class MariaDBScanner : public Scanner {
public:
    /// `backslashEscapes` in a text between single quotes, `inDoubleQuotes` between double quotes, which
    /// ANSI_QUOTES makes a name, where a backslash is a character like any other. `versionedCode`: whether a
    /// version comment with a number holds code, as on a server of that version or later, or is a comment.
    MariaDBScanner(const QString& sql, bool backslashEscapes, bool inDoubleQuotes, bool versionedCode)
        : Scanner(sql), backslashEscapes(backslashEscapes), backslashEscapesInDoubleQuotes(inDoubleQuotes),
          versionedCode(versionedCode)
    {
    }

private:
    static bool isNamePart(QChar c)
    {
        return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == '_' || c == '$';
    }

    bool isBlank(QChar c) const override { return c.isSpace(); }

    bool skipsOwnComment() override
    {
        if (startsWith("#") || (startsWith("--") && (at(i + 2).isNull() || at(i + 2).unicode() <= ' '))) {
            skipPast("\n");
        } else if (startsWith("/*!") || startsWith("/*M!")) {
            // What follows its number is code up to its "*/", or a comment on an older server.
            i += startsWith("/*!") ? 3 : 4;
            const int number = i;
            while (!atEnd() && sql[i].isDigit())
                ++i;
            if (i > number && !versionedCode)
                skipVersionComment();
        } else if (startsWith("*/")) {
            i += 2;
        } else {
            return false;
        }
        return true;
    }

    /// The server passes over a version comment for a later version as over a comment that may hold one
    /// other comment.
    void skipVersionComment()
    {
        for (bool nested = false; !atEnd();) {
            if (!nested && startsWith("/*")) {
                nested = true;
                i += 2;
            } else if (startsWith("*/")) {
                i += 2;
                if (!std::exchange(nested, false))
                    return;
            } else {
                ++i;
            }
        }
    }

    Token next() override
    {
        const QChar c = sql[i];
        if (c == '\'' || c == '"')
            return {Token::Other, quoted(c, c == '"' ? backslashEscapesInDoubleQuotes : backslashEscapes)};
        if (c == '`')
            return {Token::Name, quoted(c)};
        if (isNamePart(c))
            return {Token::Word, wordFrom(i, isNamePart)};
        return {Token::Operator, QString(sql[i++])};
    }

    const bool backslashEscapes, backslashEscapesInDoubleQuotes, versionedCode;
};

struct Refusal {
    const char* function;
    const char* reason;
};

/// Of the functions that SQLite's driver offers a connection, those that reach beyond the database. A test
/// calls every function and module of the driver's connection and measures which open a file, load a library
/// or open a connection, so that a new one fails it until it stands here.
constexpr Refusal sqliteFunctions[] = {
    {"load_extension", "it could load any library into the process"},
    {"fts3_tokenizer", "it tells where a library lies, and could make the process run code at any address"},
    {"blob_import", "it reads any file of this machine"},
    {"blob_export", "it writes any file of this machine"},
};

/// The settings that keep the database's views and triggers from those functions, and those of the whole
/// process. A temporary view or trigger is always trusted, so that writing one as text, with a call in a
/// quoted text, would reach them.
constexpr std::pair<const char*, const char*> sqlitePragmas[] = {
    {"trusted_schema", "it would let the database's views and triggers call functions that reach beyond it"},
    {"writable_schema", "it would let it write a view or a trigger as text, which may call functions that "
                        "reach beyond the database"},
    // SQLite keeps these for the whole process, for the plug-in's own connections too.
    {"temp_store_directory", "it would have every SQLite connection of the process make its temporary files "
                             "in any folder of this machine"},
    {"hard_heap_limit", "it would limit the memory of every SQLite connection of the process"},
    {"soft_heap_limit", "it would limit the memory of every SQLite connection of the process"},
};

/// Whether the token at `k` begins a statement.
bool beginsStatement(const std::vector<Token>& tokens, std::size_t k)
{
    return k == 0 || tokens[k - 1].isOperator(';');
}

/// What an extension that the connection loads, SpatiaLite's through the driver's own setting for one, offers
/// that reaches outside the connection or crashes the program: the names that the plug-in's own connections
/// refuse, as a call or, for a module, after USING.
QString extensionRefusal(const Token& name, const Token& next, const Token* before)
{
    static const QStringList reaching = reachingNames(ReachingKind::Function);
    static const QStringList crashing = reachingNames(ReachingKind::Crashing);
    static const QStringList modules = reachingNames(ReachingKind::Module);
    if (next.isOperator('(') && reaching.contains(name.text, Qt::CaseInsensitive))
        return QString("calls %1(), which SQL from the input may not: it reaches outside the connection (it "
                       "opens a file, loads a library, opens a connection of its own, reaches the network or "
                       "runs SQL that it is given)")
            .arg(name.text);
    if (next.isOperator('(') && crashing.contains(name.text, Qt::CaseInsensitive))
        return QString("calls %1(), which SQL from the input may not: it can crash the program on the "
                       "arguments that it is given")
            .arg(name.text);
    if ((next.isOperator('(') || (before && before->is("using"))) &&
        modules.contains(name.text, Qt::CaseInsensitive))
        return QString("makes a virtual table of %1, which SQL from the input may not: it reads a file that "
                       "its arguments name")
            .arg(name.text);
    return {};
}

QString sqliteRefusalOfText(const QString& sql)
{
    const std::vector<Token> tokens = SqliteScanner(sql).tokens();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != Token::Word && tokens[k].kind != Token::Name)
            continue;
        // A statement that opens or writes a database file at the path that it names.
        if (tokens[k].kind == Token::Word && beginsStatement(tokens, k)) {
            if (tokens[k].is("attach"))
                return "attaches a database (ATTACH), which SQL from the input may not: it opens or creates any "
                       "file of this machine";
            const auto isInto = [&](std::size_t j) { return j < tokens.size() && tokens[j].is("into"); };
            if (tokens[k].is("vacuum") && (isInto(k + 1) || isInto(k + 2)))
                return "copies the database into a file (VACUUM INTO), which SQL from the input may not: it "
                       "creates any file of this machine";
        }
        if (k + 1 == tokens.size())
            break;
        if (tokens[k + 1].isOperator('('))
            for (const auto& [function, reason] : sqliteFunctions)
                if (tokens[k].is(function))
                    return QString("calls %1(), which SQL from the input may not: %2").arg(function, reason);
        if (const QString refusal =
                extensionRefusal(tokens[k], tokens[k + 1], k > 0 ? &tokens[k - 1] : nullptr);
            !refusal.isEmpty())
            return refusal;
        const bool isQualified = k + 3 < tokens.size() && tokens[k + 2].isOperator('.');
        if (tokens[k].kind == Token::Word && tokens[k].is("pragma"))
            for (const auto& [pragma, reason] : sqlitePragmas)
                if (tokens[k + (isQualified ? 3 : 1)].is(pragma))
                    return QString("sets %1, which SQL from the input may not: %2").arg(pragma, reason);
    }
    return {};
}

/// Where the '}' lies that closes the ODBC escape whose '{' is at `start`, past texts between quotes; -1 when
/// there is none, or when another '{' comes first.
int escapeEnd(const QString& sql, int start)
{
    QChar quote;
    for (int i = start + 1; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == '\'' || c == '"')
            quote = c;
        else if (c == '}')
            return i;
        else if (c == '{')
            return -1;
    }
    return -1;
}

bool isAsciiBlank(QChar c)
{
    return c.unicode() < 0x80 && c.isSpace();
}

/// The text as SQLite gets it from its driver, which reads ODBC's escapes out of it first, or nothing when
/// the text holds an escape of another form than the plain one: a '{', its keyword, a blank and what the
/// keyword takes, up to its '}', which "{fn blob_export}(" hands on as " blob_export(". The driver looks for
/// a '{' outside its own quotes, single or double (a comment is none to it, nor does a backslash escape), and
/// reads other forms in ways of its own: "blob_{x}export(" reaches SQLite as "blob_export(", and "{'x 1'}"
/// moves where a text begins.
std::optional<QString> withoutDriverEscapes(const QString& sql)
{
    static const QStringList keywords = {"fn", "call", "oj", "escape", "interval", "d", "t", "ts", "guid"};
    QString text;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull() || c == '\'' || c == '"') {
            quote = quote.isNull() ? c : c == quote ? QChar() : quote;
            text += c;
            continue;
        }
        if (c != '{') {
            text += c;
            continue;
        }
        int word = i + 1;
        while (word < sql.size() && isAsciiBlank(sql[word]))
            ++word;
        int rest = word;
        while (rest < sql.size() && sql[rest].unicode() < 0x80 && sql[rest].isLetter())
            ++rest;
        const int end = escapeEnd(sql, i);
        if (end < 0 || !(isAsciiBlank(sql[rest]) || rest == end) ||
            !keywords.contains(sql.mid(word, rest - word), Qt::CaseInsensitive))
            return std::nullopt;
        text += QStringView(sql).mid(rest, end - rest);
        i = end;
    }
    return text;
}

QString sqliteRefusal(const QString& sql)
{
    const QString refusal = sqliteRefusalOfText(sql);
    if (!refusal.isEmpty() || !sql.contains('{'))
        return refusal;
    const std::optional<QString> sent = withoutDriverEscapes(sql);
    if (!sent)
        return "holds a '{' that begins no plain ODBC escape such as {fn ...} or {d '...'}, which SQL from the "
               "input may not: the driver would rewrite the text otherwise than SQLite reads it";
    return sqliteRefusalOfText(*sent);
}

bool readsLocalFile(const std::vector<Token>& tokens)
{
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
        if (tokens[k].kind != Token::Word || !tokens[k].is("load") ||
            !(tokens[k + 1].is("data") || tokens[k + 1].is("xml")))
            continue;
        const std::size_t option =
            k + 2 + (tokens[k + 2].is("low_priority") || tokens[k + 2].is("concurrent"));
        if (option < tokens.size() && tokens[option].kind == Token::Word && tokens[option].is("local"))
            return true;
    }
    return false;
}

QString mariaDBRefusal(const QString& sql)
{
    // The session's SQL mode decides whether a backslash escapes a quote, and whether double quotes hold a
    // text, where it does, or a name, where it never does; the input may set it.
    // Nor is the server's version known here, which decides whether a version comment holds code.
    constexpr std::pair<bool, bool> quotings[] = {{true, true}, {false, false}, {true, false}};
    const bool reads = std::any_of(std::begin(quotings), std::end(quotings), [&](const auto& quoting) {
        return readsLocalFile(MariaDBScanner(sql, quoting.first, quoting.second, true).tokens()) ||
               readsLocalFile(MariaDBScanner(sql, quoting.first, quoting.second, false).tokens());
    });
    if (reads)
        return "reads a local file (LOAD DATA LOCAL), which SQL from the input may not: the driver would send a "
               "file of this machine to the server";
    return {};
}

} // namespace

SqlClient sqlClientOf(const QString& dbmsName)
{
    const auto is = [&](const char* name) {
        return dbmsName.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    return is("postgres")                 ? SqlClient::PostgreSQL
           : is("mariadb") || is("mysql") ? SqlClient::MariaDB
           : is("sqlite")                 ? SqlClient::SQLite
                                          : SqlClient::Unknown;
}

QString refusalOfInputSql(const QString& sql, SqlClient client)
{
    QString refusal;
    if (client == SqlClient::SQLite || client == SqlClient::Unknown)
        refusal = sqliteRefusal(sql);
    if (refusal.isEmpty() && (client == SqlClient::MariaDB || client == SqlClient::Unknown))
        refusal = mariaDBRefusal(sql);
    return refusal;
}

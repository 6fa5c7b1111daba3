/*
 * Reads a SELECT statement back into a Selection in one pass, without a syntax tree. parseSQL()
 * resets the modes and the WHERE and LIMIT texts, cuts the text at a semicolon and hands over what
 * follows SELECT. SelectParser then takes TOP, the select list, the table and the clauses in that
 * order, since all of them move the same scanner. Table, label and clause texts go straight into
 * the Selection, but the columns are collected apart and returned, and the caller has to merge
 * them.
 */
#include "sqlwizard/Identifiers.h"
#include "sqlwizard/Selection.h"
#include "sqlwizard/SqlScanner.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using Token = SqlScanner::Token;

/// A word that may follow the table and so never labels it, unless it is quoted.
bool isClauseWord(const Token& word)
{
    static const char* const words[] = {"WHERE", "GROUP",   "ORDER", "HAVING", "LIMIT", "UNION",
                                        "JOIN",  "LEFT",    "RIGHT", "FULL",   "INNER", "OUTER",
                                        "CROSS", "NATURAL", "ON",    "USING"};
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* clause) { return word.is(clause); });
}

class SelectParser {
public:
    /// `text` is what follows the word SELECT.
    SelectParser(const QString& text, Selection& selection) : scanner(text), selection(selection) {}

    DBColumns parse()
    {
        readTop();
        if (readSelectList()) {
            readTable();
            readClauses();
        }
        return named;
    }

private:
    void readTop()
    {
        // Looks ahead on a copy. The scanner itself moves on only past a complete TOP(...), so a
        // column named TOP is still read as an item.
        SqlScanner ahead = scanner;
        if (!ahead.takeKeyword("TOP", '('))
            return;
        ahead.skipSpaces();
        if (!ahead.take('('))
            return;
        selection.useTop = true;
        const QString count = ahead.takeUntilCharacter([](QChar c) { return c == ')'; });
        if (ahead.take(')')) {
            selection.topText = count;
            scanner = ahead;
        }
    }

    /// Returns whether it has got past a FROM.
    bool readSelectList()
    {
        // An empty token ends the list, at the end of the text or at something that cannot be read
        // as a word.
        for (Token word; !(word = scanner.nextSQLToken('(')).isEmpty(); skipComma()) {
            if (word.is("FROM"))
                return true;
            readItem(word);
        }
        // Goes on to the next FROM after such a stop. The letters taken next are FROM itself; at
        // the end of the text there are none, and the result is false.
        scanner.takeUntilKeyword({"FROM"});
        return !scanner.takeUntilCharacter([](QChar c) { return !c.isLetter(); }).isEmpty();
    }

    void readItem(Token word)
    {
        int code = word.isQuoted ? DBColumnInfo::Ticked : DBColumnInfo::codeOfFunction(word.text);
        // An aggregate needs a known function name and a bracket: count(x) is one, while a column
        // called count or a quoted "count" is not.
        const bool isAggregate = code != DBColumnInfo::Ticked && scanner.take('(');
        if (isAggregate) {
            // The code of a DISTINCT aggregate is that of the function plus the constant Distinct.
            code += scanner.takeKeyword("DISTINCT", ')') ? DBColumnInfo::Distinct : 0;
            word = scanner.nextSQLToken(')');
            // An aggregate over the whole table has no GROUP BY to tell the mode by.
            selection.groupByMode = true;
        } else {
            code = DBColumnInfo::Ticked;
        }
        // The reference holds until the next columnAt(), which may append to the list and move the
        // records.
        DBColumnInfo& column = columnAt(word, ')');
        column.flags[code] = 1;
        if (isAggregate) {
            scanner.skipSpaces();
            scanner.take(')');
        }

        const QString alias = scanner.takeKeyword("AS") ? scanner.nextSQLToken().text : QString();
        // An alias equal to the default one is not stored, so it does not count as chosen by the
        // user.
        if (!alias.isEmpty() && alias != column.defaultAlias(code)) {
            // The list reaches only up to the highest code that has an alias, so it may have to
            // grow first.
            column.aliases.resize(std::max(column.aliases.size(), code + 1));
            column.aliases[code] = alias;
        }
    }

    void readTable()
    {
        scanner.skipSpaces();
        selection.table.setQualifiedTableName(scanner.takeUntilSpace());
        scanner.takeKeyword("AS");
        // Read on a copy, because a clause word such as WHERE has to stay in the scanner for
        // readClauses().
        SqlScanner ahead = scanner;
        const Token label = ahead.nextSQLToken('(');
        if (label.isEmpty() || isClauseWord(label))
            return;
        selection.label = label.text;
        scanner = ahead;
    }

    void readClauses()
    {
        while (!scanner.atEnd()) {
            // Jumps to the next of these keywords; what lies between, such as a HAVING condition,
            // is passed over.
            scanner.takeUntilKeyword({"WHERE", "GROUP BY", "ORDER BY", "LIMIT"});
            // Takes one word, so for GROUP BY it holds GROUP, and the BY is taken separately
            // below.
            const Token keyword{scanner.takeUntilCharacter([](QChar c) { return !c.isLetter(); })};
            if (keyword.is("WHERE"))
                selection.whereText = scanner.takeUntilKeyword({"GROUP BY", "ORDER BY", "LIMIT"}).trimmed();
            else if (keyword.is("LIMIT"))
                selection.limitText = scanner.takeRest().trimmed();
            else if (scanner.takeKeyword("BY"))
                readByList(keyword.is("GROUP"));
        }
    }

    void readByList(bool isGrouping)
    {
        selection.groupByMode |= isGrouping;
        // The list is cut out and scanned alone, or the HAVING or ORDER after it would be read as
        // a further column. `rest` then stands at that keyword and becomes the scanner again.
        SqlScanner rest = std::exchange(scanner, SqlScanner({}));
        scanner = SqlScanner(rest.takeUntilKeyword({"HAVING", "ORDER BY", "LIMIT"}));
        for (Token word; !(word = scanner.nextSQLToken()).isEmpty(); skipComma()) {
            DBColumnInfo& column = columnAt(word, ' ');
            if (isGrouping)
                column.flags[DBColumnInfo::Ticked] = 1;
            else
                column.flags[DBColumnInfo::Sort] = readDirection();
        }
        scanner = rest;
    }

    DBColumnInfo::SortOrder readDirection()
    {
        if (scanner.takeKeyword("DESC"))
            return DBColumnInfo::Descending;
        // ASC changes nothing but must be taken, or it would be read as the next column.
        scanner.takeKeyword("ASC");
        return DBColumnInfo::Ascending;
    }

    /// The record of the column that the word names, or that follows it after a dot.
    DBColumnInfo& columnAt(const Token& word, QChar stop)
    {
        // For t.name the record is that of "name"; the t is not compared with the table's label.
        const QString name = scanner.take('.') ? scanner.nextSQLToken(stop).text : word.text;
        // A repeated column shares one record: SUM(x), AVG(x) sets two flags of x. Names are
        // compared with their case.
        if (!indexOfName.contains(name)) {
            // The size before the append is the position that the new record gets.
            indexOfName.insert(name, named.size());
            named.append({name});
        }
        return named[indexOfName[name]];
    }

    void skipComma()
    {
        scanner.skipSpaces();
        scanner.take(',');
    }

    SqlScanner scanner;
    Selection& selection;
    DBColumns named;
    QHash<QString, int> indexOfName;
};

} // namespace

void TableReference::setQualifiedTableName(const QString& text)
{
    if (text.isEmpty()) {
        *this = {.database = database};
        return;
    }
    QStringList parts;
    SqlScanner scanner(text);
    do
        parts.append(scanner.takeUntilCharacter([](QChar c) { return c == '.'; }));
    while (scanner.take('.'));

    // "a.b.c.d" has four parts, so min(3, 2) gives DatabaseAndSchema: the name is d, the database
    // a and the schema "b.c". For "b.c" the name is c and the schema b, and the database stays as
    // it was.
    prefix = std::min<int>(parts.size() - 1, DatabaseAndSchema);
    name = unquoteIdentifier(parts.takeLast());
    if (prefix == DatabaseAndSchema)
        database = unquoteIdentifier(parts.takeFirst());
    if (prefix != None)
        schema = unquoteIdentifier(parts.join('.'));
}

DBColumns Selection::parseSQL(const QString& text)
{
    groupByMode = useTop = false;
    whereText.clear();
    limitText.clear();
    SqlScanner scanner(text);
    scanner.skipSpaces();
    const QString statement = scanner.takeUntilCharacter([](QChar c) { return c == ';'; });
    const QLatin1String select("select");
    // Another kind of statement gives an empty list, with the modes and texts already reset but
    // the table and label untouched.
    if (!statement.startsWith(select, Qt::CaseInsensitive))
        return {};
    return SelectParser(statement.mid(select.size()), *this).parse();
}

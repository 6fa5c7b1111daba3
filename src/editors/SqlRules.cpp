/*
 * Gives each character of an SQL line the highest style that applies to it. Adding a rule sorts it
 * into a hash of single words, a list of literal phrases or a list of regular expressions. A scan
 * runs all three, then looks for quotations and comments. Marking keeps the higher style, so the
 * order of these passes does not affect the result.
 */
#include "editors/SqlRules.h"

#include <optional>

namespace {

// These two follow QRegExp's word boundaries and its way of ignoring case.

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == '_';
}

// Goes character by character to keep the length: positions in the lowered text serve as indexes
// into the styles of the original line.
QString lowered(QString text)
{
    for (QChar& c : text)
        c = c.toLower();
    return text;
}

/// The only text that an expression matches, if it is that simple.
std::optional<QString> literalOf(const QString& expression)
{
    static const QString special = R"(\^$.|?*+()[]{})";
    QString literal;
    for (int i = 0; i < expression.size(); ++i) {
        // A backslash before a symbol stands for that symbol: `\|\|` gives `||`. Before a word
        // character, as in `\d`, it has a meaning of its own, so the expression is not literal.
        if (expression[i] == '\\' && i + 1 < expression.size() && !isWordCharacter(expression[i + 1]))
            ++i;
        else if (special.contains(expression[i]))
            return {};
        literal += expression[i];
    }
    return literal;
}

class Scanner {
public:
    explicit Scanner(const QString& line) : styles(line.size()), text(lowered(line)) {}

    void markWords(const QHash<QString, SqlStyle>& words)
    {
        for (int start = 0, end = 0; start < text.size(); start = ++end) {
            while (isWordAt(end))
                ++end;
            if (end == start)
                continue;
            // Borrows the characters for the lookup instead of copying them.
            const QString word = QString::fromRawData(text.constData() + start, end - start);
            const bool isNumber = std::ranges::all_of(word, [](QChar c) { return c >= '0' && c <= '9'; });
            // A listed word has its own style even if it is all digits. In `id 42` the unlisted
            // `id` stays Plain and `42` becomes Number.
            mark(start, end, words.value(word, isNumber ? SqlStyle::Number : SqlStyle::Plain));
        }
    }

    void markPhrase(const QString& phrase, SqlStyle style)
    {
        for (int start = text.indexOf(phrase); start >= 0;) {
            const int end = start + phrase.size();
            const bool bounded = isBoundary(start) && isBoundary(end);
            if (bounded)
                mark(start, end, style);
            // After a rejected place the search moves on by one character only, since a valid one
            // may overlap it.
            start = text.indexOf(phrase, bounded ? end : start + 1);
        }
    }

    /// A quotation runs to the last quote of its kind on the line.
    void markQuotations()
    {
        for (int start = 0; start < text.size(); ++start) {
            if (text[start] != '"' && text[start] != '\'')
                continue;
            // A lone quote finds only itself and marks nothing. `'a' = 'b'` becomes one quotation,
            // from the first quote to the fourth.
            if (const int last = text.lastIndexOf(text[start]); last > start) {
                mark(start, last + 1, SqlStyle::Quotation);
                start = last;
            }
        }
    }

    void markComments(bool& inComment)
    {
        if (const int start = text.indexOf(QLatin1String("--")); start >= 0)
            mark(start, text.size(), SqlStyle::LineComment);

        const QLatin1String opener("/*");
        for (int start = inComment ? 0 : text.indexOf(opener); start >= 0;) {
            const int closer = text.indexOf(QLatin1String("*/"), start);
            inComment = closer < 0;
            const int end = inComment ? text.size() : closer + 2;
            mark(start, end, SqlStyle::BlockComment);
            start = text.indexOf(opener, end);
        }
    }

    void mark(int start, int end, SqlStyle style)
    {
        for (int i = start; i < end; ++i)
            styles[i] = std::max(styles[i], style);
    }

    std::vector<SqlStyle> styles;

private:
    bool isWordAt(int i) const { return i >= 0 && i < text.size() && isWordCharacter(text[i]); }
    // Exactly one side must be a word character, as for `\b`. So `<=` matches in `a<=b`, but not
    // between blanks.
    bool isBoundary(int i) const { return isWordAt(i - 1) != isWordAt(i); }

    const QString text;
};

} // namespace

void SqlRules::addWord(const QString& expression, SqlStyle style)
{
    if (expression.isEmpty())
        return;
    const std::optional<QString> literal = literalOf(expression);
    if (!literal) {
        highlightingRules.push_back({QRegExp("\\b" + expression + "\\b", Qt::CaseInsensitive), style});
    } else if (std::ranges::all_of(*literal, isWordCharacter)) {
        // A new entry starts as Plain, so the larger style is right for it too. `left`, listed as
        // Keyword and as Function, ends up as Function.
        SqlStyle& known = words[lowered(*literal)];
        known = std::max(known, style);
    } else {
        phrases.emplace_back(lowered(*literal), style);
    }
}

std::vector<SqlStyle> SqlRules::scan(const QString& line, bool& inComment) const
{
    Scanner scanner(line);
    scanner.markWords(words);
    for (const auto& [phrase, style] : phrases)
        scanner.markPhrase(phrase, style);
    for (const auto& [pattern, style] : highlightingRules) {
        // An empty match moves the search on by one character.
        for (int start = pattern.indexIn(line); start >= 0 && start < line.size();
             start = pattern.indexIn(line, start + std::max(pattern.matchedLength(), 1)))
            scanner.mark(start, start + pattern.matchedLength(), style);
    }
    scanner.markQuotations();
    scanner.markComments(inComment);
    // A member is not moved out by itself on return, so without the move the vector would be
    // copied.
    return std::move(scanner.styles);
}

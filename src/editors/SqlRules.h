#pragma once

#include <QHash>
#include <QRegExp>

#include <vector>

/// Where two apply to a character, the later one wins.
enum class SqlStyle : quint8 {
    Plain,
    Number,
    Keyword,
    Operator,
    DataType,
    Function,
    Quotation,
    LineComment,
    BlockComment
};

/// Finds what to colour in a line of SQL.
///
/// A word rule is a regular expression between two word boundaries. There are hundreds, and nearly all
/// are plain words or symbols: those are looked up, and only the rest run as expressions.
class SqlRules {
public:
    void addWord(const QString& expression, SqlStyle style);

    /// One style for each character. `inComment` tells whether a block comment is open, before and after.
    std::vector<SqlStyle> scan(const QString& line, bool& inComment) const;

private:
    struct HighlightingRule {
        QRegExp pattern;
        SqlStyle style;
    };

    // Both in lower case.
    QHash<QString, SqlStyle> words;
    std::vector<std::pair<QString, SqlStyle>> phrases; ///< literal, but more or other than one word
    std::vector<HighlightingRule> highlightingRules;
};

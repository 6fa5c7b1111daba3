#pragma once

#include <QString>

#include <functional>

/// Walks through an SQL text. It is tolerant: whatever it meets, it moves on. A comment counts as white
/// space.
class SqlScanner {
public:
    struct Token {
        /// A quoted name is never a keyword.
        bool is(const char* keyword) const
        {
            return !isQuoted && text.compare(keyword, Qt::CaseInsensitive) == 0;
        }
        bool isEmpty() const { return text.isEmpty(); }

        QString text; ///< without its quotes
        bool isQuoted = false;
    };

    explicit SqlScanner(QString text) : text(std::move(text)) {}

    void skipSpaces();
    /// A quoted name, or all up to the next white space, '.', ',' or `stop` outside a quoted text.
    Token nextSQLToken(QChar stop = ' ');
    // Each moves past what it is asked for if that comes next, and says whether it did.
    bool takeKeyword(const char* keyword, QChar stop = ' ');
    bool take(QChar character);

    /// All up to the first position, outside quotes, comments and parentheses, for which `isEnd` holds; else
    /// the rest of the text.
    QString takeUntil(const std::function<bool(int)>& isEnd);
    QString takeUntilCharacter(const std::function<bool(QChar)>& isEnd);
    QString takeUntilSpace();
    /// The keywords are whole words, in any case; a blank in one stands for any white space.
    QString takeUntilKeyword(std::initializer_list<const char*> keywords);
    QString takeRest();

    bool atEnd() const { return position >= text.size(); }

private:
    int endOfQuoted(int start, QChar closer) const;
    int endOfComment(int start) const;
    bool isSpaceAt(int i) const { return text[i].isSpace() || endOfComment(i) >= 0; }
    int endOfPiece(int start) const;
    bool hasKeywordAt(int start, const char* keyword) const;

    QString text;
    int position = 0;
};

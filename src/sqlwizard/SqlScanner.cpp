/*
 * Cuts an SQL text into tokens and longer stretches while one index, `position`, moves forward;
 * only a failed `takeKeyword` sets it back. The loops step with `endOfPiece`, for which a quoted
 * text, a quoted name or a comment is one unit, so a comma or parenthesis inside one ends nothing.
 * The private helpers take an index of their own and leave `position` alone, which lets the take
 * methods look ahead before they move.
 */
#include "sqlwizard/SqlScanner.h"

#include "sqlwizard/Identifiers.h"

#include <algorithm>
#include <utility>

namespace {

/// With the dot, so that the column in t.limit is no keyword.
bool continuesWord(QChar c)
{
    return c.isLetterOrNumber() || QStringView(u"_$#@.").contains(c);
}

} // namespace

void SqlScanner::skipSpaces()
{
    while (!atEnd() && isSpaceAt(position))
        position = endOfPiece(position);
}

SqlScanner::Token SqlScanner::nextSQLToken(QChar stop)
{
    skipSpaces();
    const int start = position;
    // At the end of the text the closer is null, so `text[start]` is not read there and the token
    // comes out empty.
    if (const QChar closer = atEnd() ? QChar() : closerOfName(text[start]); !closer.isNull()) {
        const int end = endOfQuoted(start, closer);
        // A name that is never closed takes the rest of the text, its opening quote included, as
        // an unquoted token.
        if (end < 0)
            return {takeRest()};
        position = end;
        return {unquoteIdentifier(text.mid(start, end - start)), true};
    }
    // The delimiter itself is not passed: "t.a" gives "t", and the next call gives an empty token
    // until `take('.')` has moved on. A text such as 'a, b' is passed whole.
    while (!atEnd() && !isSpaceAt(position) && text[position] != '.' && text[position] != ',' &&
           text[position] != stop)
        position = text[position] == '\'' ? endOfPiece(position) : position + 1;
    return {text.mid(start, position - start)};
}

bool SqlScanner::takeKeyword(const char* keyword, QChar stop)
{
    const int start = position;
    if (nextSQLToken(stop).is(keyword))
        return true;
    // Also gives back the white space that `nextSQLToken` skipped.
    position = start;
    return false;
}

bool SqlScanner::take(QChar character)
{
    if (atEnd() || text[position] != character)
        return false;
    ++position;
    return true;
}

QString SqlScanner::takeUntil(const std::function<bool(int)>& isEnd)
{
    const int start = position;
    // `isEnd` is asked before the character is counted, and only at depth 0: with a comma as the
    // end, "f(a, b), c" gives "f(a, b)". A stray ')' leaves the depth at 0, so later ends are
    // still found.
    for (int depth = 0; !atEnd() && (depth > 0 || !isEnd(position)); position = endOfPiece(position))
        depth = std::max(0, depth + (text[position] == '(') - (text[position] == ')'));
    return text.mid(start, position - start);
}

QString SqlScanner::takeUntilCharacter(const std::function<bool(QChar)>& isEnd)
{
    return takeUntil([&](int i) { return isEnd(text.at(i)); });
}

QString SqlScanner::takeUntilSpace()
{
    return takeUntil([this](int i) { return isSpaceAt(i); });
}

QString SqlScanner::takeUntilKeyword(std::initializer_list<const char*> keywords)
{
    return takeUntil([&](int i) {
        return std::ranges::any_of(keywords, [&](const char* keyword) { return hasKeywordAt(i, keyword); });
    });
}

QString SqlScanner::takeRest()
{
    return text.mid(std::exchange(position, text.size()));
}

/// The position after the closer, of which a doubled one is none; negative when it is missing.
int SqlScanner::endOfQuoted(int start, QChar closer) const
{
    int i = text.indexOf(closer, start + 1);
    // A doubled closer is jumped over as a pair: in 'it''s' the search finds 3, goes on from 5,
    // finds 6 and returns 7.
    while (i >= 0 && i + 1 < text.size() && text[i + 1] == closer)
        i = text.indexOf(closer, i + 2);
    return i < 0 ? -1 : i + 1;
}

/// The position after the comment at `start`; negative when none begins there.
int SqlScanner::endOfComment(int start) const
{
    for (const auto& [opener, closer] : {std::pair{"--", "\n"}, std::pair{"/*", "*/"}}) {
        if (text.midRef(start, 2) == opener) {
            const int found = text.indexOf(closer, start + 2);
            return found < 0 ? text.size() : found + int(qstrlen(closer));
        }
    }
    return -1;
}

/// The position after the quoted text, comment or single character at `start`.
int SqlScanner::endOfPiece(int start) const
{
    if (const int end = endOfComment(start); end >= 0)
        return end;
    const QChar closer = text[start] == '\'' ? text[start] : closerOfName(text[start]);
    // An unclosed quote counts as a single character. Each piece is at least one long, which is
    // what makes the loops end.
    return std::max(closer.isNull() ? -1 : endOfQuoted(start, closer), start + 1);
}

bool SqlScanner::hasKeywordAt(int start, const char* keyword) const
{
    if (start > 0 && continuesWord(text[start - 1]))
        return false;
    int i = start;
    for (; *keyword; ++keyword) {
        // Only the text is put in upper case, so the keyword must be given in upper case.
        if (i == text.size() || (*keyword == ' ' ? !text[i].isSpace() : text[i].toUpper() != *keyword))
            return false;
        ++i;
        while (*keyword == ' ' && i < text.size() && text[i].isSpace())
            ++i;
    }
    return i == text.size() || !continuesWord(text[i]);
}

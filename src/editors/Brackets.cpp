/*
 * Walks the recorded brackets from one text block to the next, counting nesting until the partner
 * turns up, and colours what was found. Both directions share one walk, which differs in its step,
 * its starting offset and the end from which it enters each further block. The outcome lies in two
 * places: the returned result, and the selection left in the caller's cursor, which
 * bracketHighlights then takes as the pair.
 */
#include "editors/Brackets.h"

#include "editors/TextEditBlockData.h"

namespace {

MatchResult compare(QChar bracket, QChar partner)
{
    // Partners stand at mirrored places.
    static const QString brackets = "([{}])";
    // A character outside the string gives -1 and counts as matched. '[' at place 1 wants the
    // character at 6 - 1 - 1 = 4, which is ']'.
    const int place = brackets.indexOf(bracket);
    return place < 0 || partner == brackets[brackets.size() - 1 - place] ? Matched : Mismatched;
}

MatchResult match(QTextCursor& cursor, Parenthesis::Kind kind)
{
    const bool forward = kind == Parenthesis::Opened;
    const int step = forward ? 1 : -1;
    cursor.clearSelection();

    QTextBlock block = cursor.block();
    const int offset = cursor.positionInBlock() - (forward ? 0 : 1);
    const Parentheses& own = parenthesesOf(block);
    const auto start = std::ranges::find_if(
        own, [&](const Parenthesis& bracket) { return bracket.offset == offset && bracket.kind == kind; });
    if (start == own.end())
        return NoBracket;

    // All kinds of bracket count alike: in "([)]" the walk from '(' counts 1, 2, 1, 0 and stops at
    // ']', a mismatch.
    int nesting = 0;
    for (int i = int(start - own.begin()); block.isValid();) {
        for (const Parentheses& line = parenthesesOf(block); i >= 0 && i < line.size(); i += step) {
            nesting += line[i].kind == kind ? 1 : -1;
            if (nesting == 0) {
                cursor.setPosition(block.position() + line[i].offset + (forward ? 1 : 0),
                                   QTextCursor::KeepAnchor);
                return compare(start->character, line[i].character);
            }
        }
        block = forward ? block.next() : block.previous();
        // Going backward, a line without brackets gives -1 here, which the inner loop's test
        // skips.
        i = forward ? 0 : parenthesesOf(block).size() - 1;
    }
    return NoBracket;
}

QTextEdit::ExtraSelection redCharacter(QTextCursor cursor, int position)
{
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(Qt::red);
    return {cursor, format};
}

} // namespace

MatchResult matchForward(QTextCursor& cursor)
{
    return match(cursor, Parenthesis::Opened);
}

MatchResult matchBackward(QTextCursor& cursor)
{
    return match(cursor, Parenthesis::Closed);
}

QList<QTextEdit::ExtraSelection> bracketHighlights(const QTextCursor& pair, MatchResult result)
{
    if (result == NoBracket)
        return {};
    QTextEdit::ExtraSelection span{pair, {}};
    span.format.setBackground(result == Matched ? QColor(180, 238, 180) : QColor(Qt::magenta));
    if (result == Mismatched)
        return {span};
    return {span, redCharacter(pair, pair.selectionStart()), redCharacter(pair, pair.selectionEnd() - 1)};
}

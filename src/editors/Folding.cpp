/*
 * Hides and shows the text blocks between a brace and its partner, and composes the texts that
 * stand for them. The brace may stand on the handle itself or on the line after it, and the other
 * functions leave that distinction to braceLine. Whether a fold is closed is not stored but read
 * from the visibility of the next line. What is stored, by setFoldVisible, is whether the closing
 * line is hidden too, and foldMarkerText depends on it.
 */
#include "editors/Folding.h"

#include "editors/Brackets.h"

#include <QPlainTextDocumentLayout>

namespace {

/// The line that holds the opening brace of a handle's fold; invalid when there is none.
QTextBlock braceLine(const QTextBlock& handle)
{
    if (peekBlockData(handle).foldMode == FoldAfter)
        return handle;
    return peekBlockData(handle.next()).foldMode == FoldWithPrevious ? handle.next() : QTextBlock();
}

/// Shows or hides the lines between two others.
void setVisibleBetween(const QTextBlock& handle, const QTextBlock& end, bool visible)
{
    // The end itself is left alone. An invalid end, as after the last line, lets the walk run to
    // the end of the document.
    for (QTextBlock block = handle.next(); block.isValid() && block != end; block = block.next()) {
        block.setVisible(visible);
        // The scroll bar counts lines.
        block.setLineCount(visible ? std::max(1, block.layout()->lineCount()) : 0);
    }
}

} // namespace

int foldBracePosition(const Parentheses& parentheses)
{
    int position = -1;
    int depth = 0;
    for (const Parenthesis& bracket : parentheses) {
        if (bracket.character == '{' && depth++ == 0) {
            position = bracket.offset;
        } else if (bracket.character == '}') {
            // Held at 0, because a brace from an earlier line may close here. In "} else {" the
            // depth is then 0 again at the second brace, and the result is its offset, 7.
            depth = std::max(depth - 1, 0);
            position = -1;
        }
    }
    return position;
}

bool closesFold(const QTextBlock& block)
{
    int depth = 0;
    for (const Parenthesis& bracket : parenthesesOf(block)) {
        // "{ }" never falls below zero and closes nothing from above; "} else {" does so at its
        // first character.
        if (bracket.character == '{')
            ++depth;
        else if (bracket.character == '}' && --depth < 0)
            return true;
    }
    return false;
}

bool canFold(const QTextBlock& handle)
{
    return braceLine(handle).isValid();
}

bool isFolded(const QTextBlock& handle)
{
    return handle.next().isValid() && !handle.next().isVisible();
}

QTextBlock nextVisibleBlock(const QTextBlock& block)
{
    QTextBlock next = block.next();
    while (next.isValid() && !next.isVisible())
        next = next.next();
    return next;
}

void setFoldVisible(const QTextBlock& handle, bool visible)
{
    const QTextBlock opening = braceLine(handle);
    const int brace = foldBracePosition(parenthesesOf(opening));
    if (brace < 0)
        return;

    QTextCursor cursor(opening);
    // matchForward looks for a bracket right after the cursor. On success it leaves the cursor
    // behind the closing brace, so what follows there is the rest of that line.
    cursor.setPosition(opening.position() + brace);
    if (matchForward(cursor) == Matched) {
        const QTextBlock closing = cursor.block();
        const QString rest = closing.text().mid(cursor.positionInBlock()).trimmed();
        // A closing line of "}" or "};" is hidden with the fold, while "} else {" stays visible.
        const bool withClosingLine = rest.isEmpty() || rest == ";";
        blockData(opening)->foldsClosingLine = withClosingLine;
        // With both braces on the handle there is nothing to hide, and a walk that starts below
        // the handle would never meet it as its end.
        if (closing != handle)
            setVisibleBetween(handle, withClosingLine ? closing.next() : closing, visible);
    } else if (visible) {
        // The brace has no proper partner, so the lines hidden right below are shown again, up to
        // the next visible one.
        setVisibleBetween(handle, nextVisibleBlock(handle), true);
    }
}

void toggleFold(const QTextBlock& handle)
{
    if (!canFold(handle))
        return;
    setFoldVisible(handle, isFolded(handle));
    // setFoldVisible neither repaints nor reports the new document height, so both happen here.
    // The cast requires a document with a plain text layout.
    auto* layout = static_cast<QPlainTextDocumentLayout*>(handle.document()->documentLayout());
    layout->requestUpdate();
    emit layout->documentSizeChanged(layout->documentSize());
}

QString foldMarkerText(const QTextBlock& handle)
{
    const QTextBlock opening = braceLine(handle);
    QString text = "...";
    if (opening.isValid() && opening != handle)
        text.prepend(opening.text().trimmed().left(1));
    if (peekBlockData(opening).foldsClosingLine) {
        const QTextBlock after = nextVisibleBlock(handle);
        const QString last =
            (after.isValid() ? after.previous() : handle.document()->lastBlock()).text().trimmed();
        // A last hidden line of "};" adds "};" and one of "}" adds "}". With the opening brace on
        // its own hidden line, the whole becomes "{...};".
        text += last.endsWith(';') ? last.chopped(1).trimmed().right(1) + ';' : last.right(1);
    }
    return text;
}

QString foldToolTip(const QTextBlock& handle)
{
    constexpr int mostLines = 15;
    QStringList lines;
    // Each turn adds the line after the block, so the handle's own text is left out.
    for (QTextBlock block = handle; isFolded(block) && lines.size() < mostLines; block = block.next())
        lines << block.next().text();
    if (lines.size() == mostLines)
        lines << "...";
    return lines.join('\n');
}

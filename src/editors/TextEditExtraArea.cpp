// The side area, and TextEdit's handling of its events.

#include "editors/TextEditExtraArea.h"

#include "editors/ExtraAreaPainter.h"
#include "editors/Folding.h"
#include "editors/TextEdit.h"
#include "editors/TextEditDocumentLayout.h"

#include <QCoreApplication>
#include <QScrollBar>

namespace {

// The last value is the width without the final column, which is one line spacing wide. With a
// spacing of 15 and a width of 58 it is 43.
ExtraAreaColumns columnsOf(const TextEdit& editor)
{
    const int lineSpacing = editor.fontMetrics().lineSpacing();
    int markWidth = 0;
    const int width = editor.extraAreaWidth(&markWidth);
    return {lineSpacing, markWidth, width - lineSpacing};
}

} // namespace

TextEditExtraArea::TextEditExtraArea(TextEdit* editor) : QWidget(editor), editor(editor)
{
    setObjectName("extraArea");
    setAutoFillBackground(true);
    // Lets extraAreaMouseEvent change the pointer's shape while no button is down.
    setMouseTracking(true);
}

QSize TextEditExtraArea::sizeHint() const
{
    return {editor->extraAreaWidth(), 0};
}

void TextEditExtraArea::mousePressEvent(QMouseEvent* event)
{
    editor->extraAreaMouseEvent(event);
}

void TextEditExtraArea::mouseReleaseEvent(QMouseEvent* event)
{
    editor->extraAreaMouseEvent(event);
}

void TextEditExtraArea::mouseMoveEvent(QMouseEvent* event)
{
    editor->extraAreaMouseEvent(event);
}

void TextEditExtraArea::wheelEvent(QWheelEvent* event)
{
    // Sent to the viewport, so the wheel scrolls the text from here as well.
    QCoreApplication::sendEvent(editor->viewport(), event);
}

void TextEditExtraArea::paintEvent(QPaintEvent* event)
{
    editor->extraAreaPaintEvent(event);
}

int TextEdit::extraAreaWidth(int* markWidth) const
{
    const QFontMetrics metrics = fontMetrics();
    const int digits = QString::number(std::max(1, blockCount())).size();
    // The marks column widens by a third while some line has both a bookmark and a breakpoint.
    // With a spacing of 15, digits 8 wide and 120 lines, the width is 15 + 24 + 4 + 15 = 58, or 63
    // with such a line.
    const int marks =
        metrics.lineSpacing() + (documentLayout->dualMarkCount != 0 ? metrics.lineSpacing() / 3 : 0);
    if (markWidth)
        *markWidth = marks;
    return marks + digits * metrics.horizontalAdvance('9') + 4 + metrics.lineSpacing();
}

void TextEdit::extraAreaPaintEvent(QPaintEvent* event)
{
    ExtraAreaPainter painter(extraArea, palette(), columnsOf(*this), *documentLayout);
    painter.paintBackground(event->rect());
    for (const Line& line : linesIn(event->rect()))
        painter.paintLine(line.block, line.top, line.bottom);
}

void TextEdit::extraAreaMouseEvent(QMouseEvent* event)
{
    // Only the height matters, so x is 0. During a drag y may lie outside the area, and the
    // nearest line is used.
    const QTextBlock block = cursorForPosition({0, event->y()}).block();
    const ExtraAreaColumns columns = columnsOf(*this);
    const bool onMarks = event->x() <= columns.markWidth;
    const bool onFoldBox = canFold(block) && columns.foldBox(lineOf(block).top).contains(event->pos());
    const bool leftButton = event->button() == Qt::LeftButton;

    if (event->type() == QEvent::MouseMove) {
        if (event->buttons() == Qt::NoButton) {
            const bool onControl = onMarks || onFoldBox;
            // Compared first, so that the pointer is not set again on every move.
            if (onControl != (extraArea->cursor().shape() == Qt::PointingHandCursor))
                extraArea->setCursor(onControl ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (lineSelectionAnchor >= 0) {
            extendLineSelection(block);
            // Outside the area the timer keeps the selection growing while the mouse rests. A
            // running timer is left alone, since restarting it on each move would put off its next
            // tick.
            if (event->y() >= 0 && event->y() <= extraArea->height())
                scrollTimer.stop();
            else if (!scrollTimer.isActive())
                scrollTimer.start(100, this);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        scrollTimer.stop();
        // A release that ends a line selection must not toggle a breakpoint. Otherwise the button
        // has to come up on the line where it went down in the marks column; -1 matches no line.
        const bool wasSelecting = std::exchange(lineSelectionAnchor, -1) >= 0;
        if (!wasSelecting && leftButton && std::exchange(markPressBlock, -1) == block.blockNumber())
            setBreakpoint(block.blockNumber(), !peekBlockData(block).breakpoint);
    } else if (leftButton) {
        // Double clicks arrive here too, because QWidget passes them to mousePressEvent by
        // default, so a quick second click works like a first.
        pressInExtraArea(block, onFoldBox, onMarks);
    }
}

void TextEdit::pressInExtraArea(const QTextBlock& block, bool onFoldBox, bool onMarks)
{
    if (onFoldBox) {
        // Moved first, so that the cursor is not left among the lines that the fold hides.
        setTextCursor(QTextCursor(block));
        toggleFold(block);
    } else if (onMarks) {
        markPressBlock = block.blockNumber();
    } else {
        lineSelectionAnchor = block.blockNumber();
        extendLineSelection(block);
    }
}

void TextEdit::extendLineSelection(const QTextBlock& block)
{
    const QTextBlock anchor = document()->findBlockByNumber(lineSelectionAnchor);
    if (!anchor.isValid())
        return;
    // For lines "ab", "cd" and "ef", which start at 0, 3 and 6, the second ends at 6. The last
    // would end at 9, beyond the final valid position, so it is cut to 8.
    const int anchorEnd = std::min(anchor.position() + anchor.length(), document()->characterCount() - 1);
    QTextCursor cursor(anchor);
    // When dragging upwards the selection starts at the anchor line's end, which keeps that line
    // selected: from the second line up to the first it runs from 6 back to 0.
    if (block < anchor)
        cursor.setPosition(anchorEnd);
    cursor.setPosition(block == anchor ? anchorEnd : block.position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == scrollTimer.timerId()) {
        const QPoint pointer = extraArea->mapFromGlobal(QCursor::pos());
        const QRect area = extraArea->rect();
        verticalScrollBar()->triggerAction(pointer.y() < area.center().y() ? QScrollBar::SliderSingleStepSub
                                                                           : QScrollBar::SliderSingleStepAdd);
        // The scroll sends no mouse event, so a move is made up at the pointer's real place. It
        // extends the selection over the new lines and stops the timer if the pointer has come
        // back.
        QMouseEvent move(QEvent::MouseMove, pointer, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        extraAreaMouseEvent(&move);

        // The farther the pointer is outside, the faster the text scrolls.
        const int outside = std::max(pointer.y() - area.top(), area.bottom() - pointer.y()) - area.height();
        // At 7 pixels or fewer the delay is 4900 / 7 / 7 = 100 ms; at 14 it is 25, and beyond 70
        // it is 0. The timer is restarted only if the move above has not stopped it, or scrolling
        // would go on inside the area.
        const int distance = std::max(outside, 7);
        if (scrollTimer.isActive())
            scrollTimer.start(4900 / distance / distance, this);
    }
    ZoomPlainTextEdit::timerEvent(event);
}

/*
 * Draws the strip beside the text: shaded columns first, then for each line its marks, fold signs,
 * change bar and number. All steps share one painter, and paintBackground leaves antialiasing on
 * for the lines that follow, so it has to run before them. A step that needs sharp lines switches
 * antialiasing off and restores it before it ends.
 */
#include "editors/ExtraAreaPainter.h"

#include "editors/Folding.h"
#include "editors/TextEditDocumentLayout.h"

#include <QIcon>

namespace {

// Beyond its two ends the gradient goes on in the end colours, so one fill can cover a whole
// column and fade in just a part of it.
QLinearGradient gradient(int left, const QColor& leftColor, int right, const QColor& rightColor)
{
    QLinearGradient result(left, 0, right, 0);
    result.setStops({{0, leftColor}, {1, rightColor}});
    return result;
}

} // namespace

void ExtraAreaPainter::paintBackground(const QRect& rect)
{
    const QColor window = palette.color(QPalette::Window);
    const int edge = columns.foldLeft;
    painter.fillRect(rect, gradient(edge - 10, window, edge, palette.color(QPalette::Base)));
    // The intersection keeps the shading of the mark column inside the area being repainted.
    painter.fillRect(rect & QRect(0, rect.top(), columns.markWidth, rect.height()),
                     gradient(0, palette.color(QPalette::Dark), columns.markWidth, window));
    painter.setPen(QPen(window, 2));
    painter.drawLine(edge - 1, rect.top(), edge - 1, rect.bottom());
    // Smooth icons and numbers; the lines of the fold column and the bars stay sharp.
    painter.setRenderHint(QPainter::Antialiasing);
}

void ExtraAreaPainter::paintLine(const QTextBlock& block, int top, int bottom)
{
    paintMarks(block, top);
    paintFolds(block, top, bottom);

    // A block at the saved revision gets no bar. The bar covers the dividing line that
    // paintBackground drew at the same place.
    if (block.revision() != layout.savedRevision) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(block.revision() < 0 ? Qt::darkGreen : Qt::red, 2));
        painter.drawLine(columns.foldLeft - 1, top, columns.foldLeft - 1, bottom - 1);
        painter.setRenderHint(QPainter::Antialiasing);
    }

    // Ends 4 pixels before the fold column: with markWidth 20 and foldLeft 60, the number is
    // aligned right in pixels 20 to 55.
    const QRect number(columns.markWidth, top, columns.foldLeft - 4 - columns.markWidth,
                       painter.fontMetrics().height());
    painter.setPen(palette.color(QPalette::Highlight));
    painter.drawText(number, Qt::AlignRight, QString::number(block.blockNumber() + 1));
}

void ExtraAreaPainter::paintMarks(const QTextBlock& block, int top)
{
    static const QIcon location(":/images/location.svg");
    static const QIcon bookmark(":/images/bookmark.svg");
    static const QIcon breakpoint(":/Quorvela/breakpoint.png");
    static const QIcon pendingBreakpoint(":/Quorvela/disabledBreakpoint.png");

    const TextEditBlockData& data = peekBlockData(block);
    QRect square(0, top, columns.lineSpacing - 1, columns.lineSpacing - 1);
    if (data.bookmark) {
        bookmark.paint(&painter, square);
        // What follows is drawn a third of a line further right, so part of the bookmark stays
        // visible beneath it.
        square.moveLeft(columns.lineSpacing / 3);
    }
    if (data.breakpoint || data.pendingBreakpoint)
        breakpoint.paint(&painter, square);
    // Laid over the ordinary breakpoint icon, which has been drawn for a pending one too.
    if (data.pendingBreakpoint)
        pendingBreakpoint.paint(&painter, square);
    if (block.blockNumber() == layout.executionBlockNumber)
        location.paint(&painter, QRect(0, top, columns.markWidth, columns.lineSpacing));
}

void ExtraAreaPainter::paintFolds(const QTextBlock& block, int top, int bottom)
{
    const QRect box = columns.foldBox(top);
    const QPoint centre = box.center();
    const bool folded = isFolded(block);
    const bool opensBelow = !folded && peekBlockData(block.next()).foldMode == FoldWithPrevious;

    painter.save();
    painter.setPen(palette.color(QPalette::Text));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The vertical line comes in two halves with a test each, from the top to the centre and from
    // there to the bottom.
    if (braceDepth(block.previous()) != 0 || peekBlockData(block).foldMode == FoldWithPrevious)
        painter.drawLine({centre.x(), top}, centre);
    // Below a folded line the next visible one follows directly, so that one decides whether the
    // line goes on.
    if (braceDepth(folded ? nextVisibleBlock(block) : block) != 0 || opensBelow)
        painter.drawLine(centre, {centre.x(), bottom - 1});

    if (canFold(block)) {
        // The box comes after the vertical line, so that its fill hides the part behind the sign.
        painter.setBrush(palette.window());
        // An outline drawn with a pen comes out one pixel larger than its rectangle, hence the
        // smaller one.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawLine(box.left() + 2, centre.y(), box.right() - 2, centre.y());
        // The second stroke turns the minus into a plus.
        if (folded)
            painter.drawLine(centre.x(), box.top() + 2, centre.x(), box.bottom() - 2);
    } else if (closesFold(block)) {
        painter.drawLine(centre, {box.right() - 1, centre.y()});
    }
    painter.restore();
}

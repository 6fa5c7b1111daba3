/*
 * Steps the document's default font by two points per wheel event while Ctrl alone is held.
 */
#include "editors/ZoomPlainTextEdit.h"

void ZoomPlainTextEdit::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() != Qt::ControlModifier)
        return QPlainTextEdit::wheelEvent(event);

    constexpr int tooSmall = 8;
    QFont font = document()->defaultFont();
    const int points = std::max(font.pointSize(), tooSmall) + (event->angleDelta().y() > 0 ? 2 : -2);
    // From 10 points a step down gives 8, which is refused, so 9 is the smallest size it reaches.
    if (points > tooSmall) {
        font.setPointSize(points);
        document()->setDefaultFont(font);
    }
}

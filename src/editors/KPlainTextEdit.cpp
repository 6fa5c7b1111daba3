#include "editors/KPlainTextEdit.h"

void KPlainTextEdit::focusInEvent(QFocusEvent* event)
{
    // The focus returns from the context menu before its Cut or Copy runs: they need the selection.
    const bool fromMenu = event->reason() == Qt::PopupFocusReason;
    if (!fromMenu && savedPosition && *savedPosition < document()->characterCount()) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(*savedPosition);
        setTextCursor(cursor);
    }
    ZoomPlainTextEdit::focusInEvent(event);
}

void KPlainTextEdit::focusOutEvent(QFocusEvent* event)
{
    savedPosition = textCursor().position();
    emit editingFinished();
    ZoomPlainTextEdit::focusOutEvent(event);
}

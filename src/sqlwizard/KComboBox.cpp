/*
 * Signals the end of an edit from two places, the focus leaving the box and the hiding of its
 * list, and reports the Return key separately.
 */
#include "sqlwizard/KComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>

KComboBox::KComboBox(QWidget* parent) : QComboBox(parent)
{
    // The list is a widget of its own, so its Hide event is seen here only through a filter.
    view()->installEventFilter(this);
}

bool KComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The list closes before the picked item becomes the text.
    if (event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, &KComboBox::editingFinished, Qt::QueuedConnection);
    return QComboBox::eventFilter(watched, event);
}

void KComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return)
        emit returnPressed();
    QComboBox::keyPressEvent(event);
}

void KComboBox::focusOutEvent(QFocusEvent* event)
{
    emit editingFinished();
    QComboBox::focusOutEvent(event);
}

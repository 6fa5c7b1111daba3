#include "window/LogView.h"

#include "host/MainUI.h"

#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace {

constexpr int capacity = 5000;
constexpr int delayInMilliseconds = 100;

QTextCharFormat formatOf(int level)
{
    QTextCharFormat format;
    if (level <= LogWarning)
        format.setForeground(QColor(level == LogError ? 0xd02020 : 0xb86800));
    return format;
}

} // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setPlaceholderText("Log");
    setMaximumBlockCount(capacity);
}

void LogView::add(int level, const QString& text)
{
    const std::lock_guard lock(mutex);
    if (pending.empty())
        QMetaObject::invokeMethod(
            this, [this] { QTimer::singleShot(delayInMilliseconds, this, &LogView::showPending); });
    pending.push_back({level, text});
    if (pending.size() > capacity)
        pending.pop_front();
}

void LogView::showPending()
{
    std::unique_lock lock(mutex);
    const std::deque<Entry> entries = std::exchange(pending, {});
    lock.unlock();

    const bool followsTheEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (const Entry& entry : entries)
        end.insertText((end.atStart() ? "" : "\n") + entry.text.trimmed(), formatOf(entry.level));
    end.endEditBlock();
    if (followsTheEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

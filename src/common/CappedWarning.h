#pragma once

#include "host/MainUI.h"

/// The line that ends a run in which a capped kind of report has been cut short: how many there were.
inline QString cappedTotal(QString closingLine, qint64 seen, qint64 reported)
{
    closingLine = closingLine.trimmed();
    if (closingLine.endsWith('.'))
        closingLine.chop(1);
    return QString("%1: %2 in all, of which %3 were not reported.")
        .arg(closingLine)
        .arg(seen)
        .arg(seen - reported);
}

/// One kind of per-row warning: logged a limited number of times a run, then closed with a last line. When it
/// goes, at the end of the run, a last line tells how many there were in all.
class CappedWarning {
public:
    /// Without a closing line the warnings just stop.
    explicit CappedWarning(QString closingLine = {}, int limit = 50)
        : closingLine(std::move(closingLine)), limit(limit)
    {
    }
    /// The total is told once, by the last owner.
    CappedWarning(CappedWarning&& other) noexcept
        : closingLine(std::exchange(other.closingLine, {})), limit(other.limit),
          seen(std::exchange(other.seen, 0))
    {
    }
    CappedWarning& operator=(CappedWarning&&) = delete;

    ~CappedWarning()
    {
        if (seen > limit && !closingLine.isEmpty())
            MainUI::addLog(LogWarning, cappedTotal(closingLine, seen, limit));
    }

    /// `message` makes the text, and is only called while there is room for it.
    template<class Message>
    void report(Message message)
    {
        if (++seen > limit)
            return;
        MainUI::addLog(LogWarning, message());
        if (seen == limit && !closingLine.isEmpty())
            MainUI::addLog(LogWarning, closingLine);
    }

private:
    QString closingLine;
    qint64 limit;
    qint64 seen = 0;
};

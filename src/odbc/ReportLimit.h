#pragma once

#include "common/CappedWarning.h"
#include "common/ConnectorAction.h"

/// Lets 50 reports of one kind through. The next one becomes a closing warning, and the rest nothing;
/// `close`, or the end of the limit, tells how many there were in all.
class ReportLimit {
public:
    ReportLimit() = default;
    ReportLimit(const ReportLimit&) = delete;
    ReportLimit& operator=(const ReportLimit&) = delete;
    ~ReportLimit() { close(); }

    bool admits(ConnectorAction& action, const QString& closingLine, LogLevel level = LogWarning)
    {
        if (++seen == limit + 1) {
            MainUI::addLog(level, closingLine);
            action.hasWarning = true;
            closing = {closingLine, level};
        }
        return seen <= limit;
    }

    /// Starts again from 0.
    void close()
    {
        if (seen > limit)
            MainUI::addLog(closing.second, cappedTotal(closing.first, seen, limit));
        seen = 0;
    }

private:
    static constexpr int limit = 50;
    qint64 seen = 0;
    std::pair<QString, LogLevel> closing;
};

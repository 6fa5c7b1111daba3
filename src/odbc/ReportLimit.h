#pragma once

#include "common/ConnectorAction.h"

/// Lets 50 reports of one kind through. The next one becomes a closing warning, and the rest nothing.
class ReportLimit {
public:
    bool admits(ConnectorAction& action, const QString& closingLine, LogLevel level = LogWarning)
    {
        constexpr int limit = 50;
        if (count == limit) {
            MainUI::addLog(level, closingLine);
            action.hasWarning = true;
        }
        count += count <= limit;
        return count <= limit;
    }

private:
    int count = 0;
};

#pragma once

#include "host/MainUI.h"

/// One kind of per-row warning: logged a limited number of times a run, then closed with a last line.
class CappedWarning {
public:
    /// Without a closing line the warnings just stop.
    explicit CappedWarning(QString closingLine = {}, int limit = 50)
        : closingLine(std::move(closingLine)), left(limit)
    {
    }

    /// `message` makes the text, and is only called while there is room for it.
    template<class Message>
    void report(Message message)
    {
        if (left == 0)
            return;
        MainUI::addLog(LogWarning, message());
        if (--left == 0 && !closingLine.isEmpty())
            MainUI::addLog(LogWarning, closingLine);
    }

private:
    QString closingLine;
    int left;
};

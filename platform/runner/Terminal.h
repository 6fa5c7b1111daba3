#pragma once

#include "host/GraphRun.h"
#include "host/MainUI.h"

#include <mutex>

/// The log and the progress line, on standard error. The progress line is drawn on a thread of its own.
class Terminal : public Frontend {
public:
    explicit Terminal(bool verbose) : verbose(verbose) {}
    ~Terminal() override { eraseProgress(); }

    static bool isInteractive();

    void log(int level, const QString& text) override { logFrom(nullptr, level, text); }
    /// Puts the action's name and id before its lines.
    void logFrom(const ActionItem* speaker, int level, const QString& text) override;
    void showProgress(const Progress& progress);
    void eraseProgress();
    /// Writes to the terminal with the progress line out of the way, so that it is not drawn in the middle.
    template<class Write>
    auto besideProgress(Write write)
    {
        const std::lock_guard lock(mutex);
        eraseProgressLine();
        return write();
    }

private:
    void eraseProgressLine();

    bool verbose;
    std::mutex mutex;
    bool showsProgress = false;
};

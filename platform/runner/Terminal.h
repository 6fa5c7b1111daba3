#pragma once

#include "host/GraphRun.h"
#include "host/MainUI.h"

#include <mutex>

#include <unistd.h>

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
    /// Writes to standard output with the progress line out of the way, so that it is not drawn in the
    /// middle, when the two share a terminal. Rows that go elsewhere leave it standing.
    template<class Write>
    auto besideProgress(Write write)
    {
        const std::lock_guard lock(mutex);
        if (outputIsInteractive)
            eraseProgressLine();
        return write();
    }

private:
    void eraseProgressLine();

    bool verbose;
    const bool outputIsInteractive = isatty(STDOUT_FILENO);
    std::mutex mutex;
    bool showsProgress = false;
};

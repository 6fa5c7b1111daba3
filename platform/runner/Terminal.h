#pragma once

#include "host/GraphRun.h"
#include "host/MainUI.h"

/// The log and the progress line, on standard error.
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

private:
    bool verbose;
    bool showsProgress = false;
};

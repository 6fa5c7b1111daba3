#pragma once

#include "host/GraphRun.h"
#include "host/MainUI.h"

/// The log and the progress line, on standard error.
class Terminal : public Frontend {
public:
    explicit Terminal(bool verbose) : verbose(verbose) {}
    ~Terminal() override { eraseProgress(); }

    static bool isInteractive();

    void log(int level, const QString& text) override;
    void showProgress(const Progress& progress);
    void eraseProgress();

private:
    bool verbose;
    bool showsProgress = false;
};

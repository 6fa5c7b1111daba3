#pragma once

#include <QTemporaryDir>

#include <csignal>

/// Keeps this process, and the programs that it starts, from the user's settings and screen, and from
/// dying of a broken pipe. Make it before the QApplication.
class Isolation {
public:
    Isolation()
    {
        std::signal(SIGPIPE, SIG_IGN);
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private:
    const QTemporaryDir home;
};

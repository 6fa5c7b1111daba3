#pragma once

#include <QString>

class ActionItem;

enum LogLevel { LogError = 1, LogWarning = 2, LogInfo = 3, LogDetail = 4 };

/// What shows the host's services to the user: the terminal, the window, a test.
/// The newest one that exists serves; without any, errors and warnings go to standard error.
class Frontend {
public:
    Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;
    virtual ~Frontend();

    /// Called on any thread, one call at a time.
    virtual void log(int level, const QString& text) = 0;
    /// Whether the run must end because this entry of the status log could not be kept.
    virtual bool refusesStatus(const QString&) { return false; }
    virtual void documentWasModified() {}
    virtual void invalidate() {}

private:
    Frontend* previous;
};

/// The host's static services.
class MainUI {
public:
    static void addLog(int level, const QString& text);
    /// The SQL and status log. A true result ends the caller's run.
    static bool LoggingInsert(int level, const ActionItem* action, const QString& text);

    static void documentWasModified();
    /// An action's pins or columns have changed.
    static void invalidate();

    /// The height of the interface's font, in pixels.
    static int pixelSize();
    static quint64 getNearUniqueRandomID();
};

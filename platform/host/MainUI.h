#pragma once

#include <QStringList>

class ActionItem;
class GlobalParameters;
class Graph;
class QWidget;
struct PinOutMetaData;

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
    /// A line that an action logged, or the host for a null `speaker`. The text does not name it.
    virtual void logFrom(const ActionItem* /*speaker*/, int level, const QString& text) { log(level, text); }
    /// Whether the run must end because this entry of the status log could not be kept.
    virtual bool refusesStatus(const QString&) { return false; }
    virtual void documentWasModified() {}
    virtual void propertiesChanged() {}
    virtual void invalidate() {}
    virtual Graph* editedGraph() { return nullptr; }
    virtual QWidget* mainWindow() { return nullptr; }

private:
    Frontend* previous;
};

/// The host's static services.
class MainUI {
public:
    /// Masks the secrets that it knows of (host/Secrets.h), as does `LoggingInsert`.
    static void addLog(int level, const QString& text);
    /// The SQL and status log. A true result ends the caller's run.
    static bool LoggingInsert(int level, const ActionItem* action, const QString& text);

    static void documentWasModified();
    /// The document was modified in a way that may change an action's output.
    static void propertiesChanged();
    /// An action's pins or columns have changed.
    static void invalidate();

    /// Both are null when nothing is being edited.
    static Graph* editedGraph();
    static QWidget* window();

    // The user chooses among the columns of an input pin, or types names. `ok` is false when that is
    // cancelled. `description`, unless null, gets the pin's columns when they could be found.
    static QString selectColumn(QWidget* parent, Graph* graph, const QString& current, int pin,
                                ActionItem* action, bool* ok, PinOutMetaData* description = nullptr);
    static QStringList selectColumn(QWidget* parent, Graph* graph, const QStringList& current, int pin,
                                    ActionItem* action, bool* ok, PinOutMetaData* description = nullptr);

    // The user edits the graph's links. The result is the index of the one selected at OK, else -1.
    static int editODBCConnection(QWidget* parent, GlobalParameters* parameters);
    static int editOleDBConnection(QWidget* parent, GlobalParameters* parameters);

    /// 1 for an expert, who is shown everything: this host knows no other kind of user.
    static int userMode() { return 1; }
    /// Whether the user sits behind a web browser, away from the host's files.
    static bool isWebOn() { return false; }

    /// The height of the interface's font, in pixels.
    static int pixelSize();
    static quint64 getNearUniqueRandomID();
};

/// The texts on one line of at most `limit` characters, which ends in "..." when they do not fit.
QString stringFromStringList(const QStringList& list, int limit);

/// Hands the user a copy of a file. Without a web browser to send it to, the host asks where to put it.
void copyForWeb(const QString& path);

#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>

class ActionItem;
class QScriptEngine;

inline constexpr double hostVersion = 3.78;

enum class RunningState { Idle = 0, Running = 2, Stopped = 3, Failed = 5 };

/// A named ODBC or OLE DB connection. Its texts may hold variables.
struct ConnectionLink {
    QString name;
    QString dsn;
    QString user;
    QString password;
    QString connectionString;
    QString wizardProfile;
    bool sendPassword = false;
    bool useConnectionString = false;

    bool operator==(const ConnectionLink&) const = default;
};

struct ConnectionList {
    QVector<ConnectionLink> links;
    unsigned attempts = 0; ///< tries after the first
    int secondsBetweenAttempts = 1;

    int indexOf(const QString& name) const;
    bool operator==(const ConnectionList&) const = default;
};

/// The settings of a graph, and the state of its run.
class GlobalParameters {
public:
    /// The version of the host that wrote the graph file.
    double fileVersion = hostVersion;
    bool skipDatabaseWrites = false;
    ConnectionList odbcLinks;
    ConnectionList oleDBLinks;
    /// The graph's own variables, and those of the command line, which win and are not saved.
    QMap<QString, QString> variables;
    QMap<QString, QString> overrides;
    /// The graph file's directory, absolute.
    QString graphDir;
    /// What the plug-ins add to every script engine.
    std::function<void(QScriptEngine*)> extendScriptEngine;

    /// Any thread may read it, and stop the run.
    std::atomic<RunningState> runningState = RunningState::Idle;
    bool isRunning() const { return runningState.load(std::memory_order_relaxed) == RunningState::Running; }
    /// Safe in a signal handler.
    void stop();

    /// Negative when there is no such link.
    int getIdxODBCConnection(const QString& name) const { return odbcLinks.indexOf(name); }
    int getIdxOleDBConnection(const QString& name) const { return oleDBLinks.indexOf(name); }

    /// Replaces each ${NAME} of a text that the graph holds by an override, a variable or the environment's
    /// value. An unknown name stays as written, with one warning for each name. A value from the
    /// environment is kept secret: the log masks it.
    QString expandString2(const QString& text) const { return expand(text, true); }
    /// The same for a text that came from a row, or from a script: overrides and variables only, so that
    /// data cannot read the environment.
    QString expandDataString(const QString& text) const { return expand(text, false); }
    /// A run warns again of each unknown name that it meets.
    void forgetUnknownNames();
    /// A query of the SQL wizard, given the server's version, the database and the schema. A result that
    /// begins with "SyntaxError:" is a message. This host only expands the variables.
    QString expandStringSQL(const QString&, const QString&, const QString&, const QString& sql) const
    {
        return expandString2(sql);
    }
    /// Expands the variables and makes the name absolute. An empty name and ":memory:" stay as they are.
    QString expandFile(const QString& fileName) const { return absoluteFile(expandString2(fileName)); }
    QString expandDataFile(const QString& fileName) const { return absoluteFile(expandDataString(fileName)); }
    /// Makes the name of a file below the graph's directory relative.
    QString contractFile(const QString& fileName) const;

    QString workingDir() const { return graphDir; }
    // Where the file dialogs start. The setters take the file that the user chose.
    QString dataDirRead() const { return readDir.isEmpty() ? graphDir : readDir; }
    QString dataDirWrite() const { return writeDir.isEmpty() ? graphDir : writeDir; }
    void setDataDirRead(const QString& file);
    void setDataDirWrite(const QString& file);
    void setFileParameterDir(const QString& file) { setDataDirRead(file); }

    /// Before a user's script is evaluated.
    static void globalSetupEngine(ActionItem* action, GlobalParameters* parameters, QScriptEngine* engine);
    /// After a clean evaluation, before the script's functions are called. This host adds nothing then.
    void globalSetupEngine2(QScriptEngine*) {}

private:
    QString expand(const QString& text, bool asksEnvironment) const;
    QString valueOf(const QString& name, bool asksEnvironment) const;
    QString absoluteFile(const QString& name) const;
    bool isFirstMention(const QString& unknownName) const;

    QString readDir;
    QString writeDir;
    mutable std::mutex warningsMutex;
    mutable QSet<QString> unknownNames;
};

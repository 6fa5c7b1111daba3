#pragma once

#include "host/Graph.h"
#include "host/MainUI.h"
#include "support/TableSource.h"

#include <QTemporaryDir>

#include <functional>

/// The plug-in's prototypes.
const Palette& pluginPalette();

struct LogEntry {
    int level;
    QString text;
};

struct Log {
    std::vector<LogEntry> entries;

    QStringList at(int level) const;
    /// The entries of one level as one text, a line each.
    QString errors() const { return at(LogError).join('\n'); }
    QString warnings() const { return at(LogWarning).join('\n'); }
    QString all() const;
};

/// What a run of one action gave.
struct RunResult : Log {
    Table table;
    RunningState state = RunningState::Idle;
    bool hasError = false;
    bool hasWarning = false;

    bool succeeded() const { return state == RunningState::Running; }
    bool failed() const { return state == RunningState::Failed; }
};

/// A graph in a temporary directory, with its log.
///
///     Workbench bench;
///     const RunResult result = bench.run("<writeSQLite fileName='a.db'/>", {Table{{"id:K"}, {{1}, {2}}}});
///     ASSERT_TRUE(result.succeeded()) << result.all();
class Workbench : public Frontend {
public:
    Workbench();

    /// Adds the action of this element, fed by one table on each pin.
    ActionItem& add(const QString& xml, const std::vector<Input>& inputs = {});
    template<class Action>
    Action& add(const QString& xml, const std::vector<Input>& inputs = {})
    {
        return dynamic_cast<Action&>(add(xml, inputs));
    }
    /// Adds an action that is fed by another.
    ActionItem& addAfter(ActionItem& source, const QString& xml, int pin = 0);

    /// Runs the chain that ends at the action, and collects the rows that leave it.
    RunResult run(ActionItem& action);
    /// The same, calling `atInputRow` as the action's input hands on its row `inputRow`.
    RunResult run(ActionItem& action, int inputRow, const std::function<void()>& atInputRow);
    RunResult run(const QString& xml, const std::vector<Input>& inputs = {}) { return run(add(xml, inputs)); }

    QString path(const QString& fileName) const { return directory.filePath(fileName); }
    void writeFile(const QString& fileName, const QByteArray& content) const;
    QByteArray readFile(const QString& fileName) const;

    void log(int level, const QString& text) override { logged.entries.push_back({level, text}); }
    void propertiesChanged() override { notifications += 'P'; }
    void documentWasModified() override { notifications += 'D'; }
    void invalidate() override { notifications += 'I'; }
    Graph* editedGraph() override { return &graph; }

    QTemporaryDir directory;
    Graph graph;
    GlobalParameters& parameters = graph.parameters;
    /// What was logged outside `run`.
    Log logged;
    /// A letter for each notification: P `propertiesChanged`, D `documentWasModified`, I `invalidate`.
    QString notifications;
};

/// The element that the action saves.
QString savedXml(ActionItem& action);

#pragma once

#include "host/BackgroundRun.h"
#include "host/UpdateClassWidget.h"

#include <QMainWindow>

class LogView;
class QListWidget;
class QProgressBar;
class QScrollArea;

/// The window of `quorvela-host edit`: the graph's actions, the chosen one's panel, and the log.
class EditWindow : public QMainWindow, private Frontend {
public:
    /// `path` is where the graph is saved.
    EditWindow(Graph& graph, const QString& path);
    ~EditWindow() override;

    void select(const ActionItem& action);
    /// Shows at once what the log would show a moment later.
    void showPendingLog();

private:
    void log(int level, const QString& text) override;
    void documentWasModified() override { setWindowModified(true); }
    void propertiesChanged() override { setWindowModified(true); }
    Graph* editedGraph() override { return &graph; }
    QWidget* mainWindow() override { return this; }
    void closeEvent(QCloseEvent* event) override;

    void buildViews();
    void buildMenus();
    /// A menu entry that is only available between runs.
    QAction* addEditingEntry(QMenu* menu, const QString& text, std::function<void()> work);
    ActionItem* currentAction() const;
    void showPanel();
    void applyEdits();
    void refreshPanel();
    void configurePlugin();

    void startRun();
    void showProgress(const QString& text, double completion);
    void endRun();
    void showRunState();

    bool save();
    bool mayClose();

    Graph& graph;
    const QString path;
    /// Some edits notify nobody, so only the text tells whether something is unsaved.
    QString savedText;

    QListWidget* actionList = nullptr;
    QScrollArea* panelArea = nullptr;
    UpdateClassWidget* panel = nullptr;
    LogView* logView = nullptr;
    QProgressBar* progressBar = nullptr;
    QAction* stopEntry = nullptr;
    QList<QAction*> editingEntries;

    std::unique_ptr<BackgroundRun> run;
    bool closesAfterRun = false;
};

#include "window/EditWindow.h"

#include "host/GraphFile.h"
#include "host/Help.h"
#include "host/Icons.h"
#include "host/Palette.h"
#include "host/QuorvelaPluginInterface.h"
#include "window/LogView.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

QSplitter* split(Qt::Orientation orientation, QWidget* first, QWidget* second, const QList<int>& sizes)
{
    auto* splitter = new QSplitter(orientation);
    splitter->addWidget(first);
    splitter->addWidget(second);
    splitter->setStretchFactor(sizes[0] > sizes[1] ? 0 : 1, 1);
    splitter->setSizes(sizes);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

void addButton(QToolBar* bar, QAction* entry, QStyle::StandardPixmap icon, const QKeySequence& keys)
{
    entry->setIcon(bar->style()->standardIcon(icon));
    entry->setShortcut(keys);
    bar->addAction(entry);
    bar->widgetForAction(entry)->setObjectName("pb" + entry->iconText());
}

} // namespace

EditWindow::EditWindow(Graph& graph, const QString& path)
    : graph(graph), path(path), savedText(saveGraph(graph))
{
    setWindowTitle(QFileInfo(path).fileName() + "[*] - Quorvela");
    buildViews();
    buildMenus();
    showRunState();
    connect(actionList, &QListWidget::currentRowChanged, this, &EditWindow::showPanel);
}

EditWindow::~EditWindow()
{
    // Both may still log, which needs the whole window.
    run.reset();
    delete panel;
}

void EditWindow::buildViews()
{
    actionList = new QListWidget;
    actionList->setObjectName("lwActions");
    actionList->setIconSize(QSize(::iconSize, ::iconSize));
    for (const auto& action : graph.actions) {
        auto* item = new QListWidgetItem(action->getIcon(devicePixelRatioF()), action->label(), actionList);
        item->setToolTip(action->toolTip());
    }
    panelArea = new QScrollArea;
    panelArea->setWidgetResizable(true);
    panelArea->setFrameShape(QFrame::NoFrame);
    logView = new LogView;
    logView->setObjectName("pteLog");

    // In heights of the font, so that a larger font clips no label and leaves the panel its room.
    const int p = MainUI::pixelSize();
    const int listWidth =
        std::max(13 * p, actionList->sizeHintForColumn(0) + 2 * actionList->frameWidth() + p);
    const int panelWidth = 52 * p;
    setCentralWidget(split(Qt::Vertical,
                           split(Qt::Horizontal, actionList, panelArea, {listWidth, panelWidth}), logView,
                           {41 * p, 7 * p}));
    resize(listWidth + panelWidth, 48 * p);

    progressBar = new QProgressBar;
    progressBar->setMaximumWidth(13 * p);
    statusBar()->addPermanentWidget(progressBar);
}

void EditWindow::buildMenus()
{
    QToolBar* bar = addToolBar("Graph");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->toggleViewAction()->setVisible(false);

    QMenu* menu = menuBar()->addMenu("&Graph");
    addButton(bar, addEditingEntry(menu, "&Run", [this] { startRun(); }), QStyle::SP_MediaPlay, Qt::Key_F5);
    stopEntry = menu->addAction("S&top", this, [this] { graph.parameters.stop(); });
    addButton(bar, stopEntry, QStyle::SP_MediaStop, QKeySequence("Shift+F5"));
    addButton(bar, addEditingEntry(menu, "&Save", [this] { save(); }), QStyle::SP_DialogSaveButton,
              QKeySequence::Save);
    menu->addSeparator();
    menu->addAction("&Quit", this, &QWidget::close, QKeySequence::Quit);

    menu = menuBar()->addMenu("&Connections");
    addEditingEntry(menu, "&ODBC...", [this] { MainUI::editODBCConnection(this, &graph.parameters); });
    addEditingEntry(menu, "OLE &DB...", [this] { MainUI::editOleDBConnection(this, &graph.parameters); });

    menu = menuBar()->addMenu("&Addons");
    addEditingEntry(menu, graph.palette.plugin.configMenuText(), [this] { configurePlugin(); });

    menu = menuBar()->addMenu("&Help");
    menu->addAction(
            "This &Action", this, [this] { currentAction()->showHelp(); }, QKeySequence::HelpContents)
        ->setDisabled(graph.actions.empty());
    menu->addAction("This &Window", this, [] { openHelp("host", ""); });
}

QAction* EditWindow::addEditingEntry(QMenu* menu, const QString& text, std::function<void()> work)
{
    editingEntries.append(menu->addAction(text, this, [this, work] {
        applyEdits();
        work();
        if (!run)
            refreshPanel();
    }));
    return editingEntries.last();
}

void EditWindow::select(const ActionItem& action)
{
    const auto found = std::ranges::find(graph.actions, &action, &std::unique_ptr<ActionItem>::get);
    actionList->setCurrentRow(int(found - graph.actions.begin()));
}

ActionItem* EditWindow::currentAction() const
{
    return graph.actions[std::max(actionList->currentRow(), 0)].get();
}

void EditWindow::showPanel()
{
    applyEdits();
    delete std::exchange(panel, nullptr);
    panel = currentAction()->createInterface(panelArea);
    if (panel)
        panelArea->setWidget(panel);
}

void EditWindow::applyEdits()
{
    if (panel)
        panel->updatePropertiesFromDisplay();
}

void EditWindow::refreshPanel()
{
    if (panel)
        panel->refreshDisplayOfProperties();
}

void EditWindow::configurePlugin()
{
    if (const std::unique_ptr<QDialog> dialog{graph.palette.plugin.createConfigDialog(this)})
        dialog->exec();
}

void EditWindow::showPendingLog()
{
    logView->showPending();
}

void EditWindow::log(int level, const QString& text)
{
    logView->add(level, text);
}

void EditWindow::startRun()
{
    logView->showPending();
    logView->clear();
    run = std::make_unique<BackgroundRun>(graph);
    connect(run.get(), &BackgroundRun::progressed, this, &EditWindow::showProgress);
    connect(run.get(), &QThread::finished, this, &EditWindow::endRun);
    showRunState();
    showProgress("Running...", -1);
    run->start();
}

void EditWindow::showProgress(const QString& text, double completion)
{
    statusBar()->showMessage(text);
    progressBar->setMaximum(completion < 0 ? 0 : 100);
    progressBar->setValue(qRound(100 * completion));
}

void EditWindow::endRun()
{
    const GraphRun::Outcome outcome = run->outcome;
    run.reset();
    const QString text = outcome == GraphRun::Outcome::Done      ? "The run is done."
                         : outcome == GraphRun::Outcome::Stopped ? "The run was stopped."
                                                                 : "The run failed.";
    statusBar()->showMessage(text);
    log(outcome == GraphRun::Outcome::Failed ? LogError : LogInfo, text);
    logView->showPending();
    showRunState();
    refreshPanel();
    if (std::exchange(closesAfterRun, false))
        close();
}

/// The run reads the actions' fields on its own thread, so nothing may be edited meanwhile.
void EditWindow::showRunState()
{
    const bool isRunning = run != nullptr;
    panelArea->setDisabled(isRunning);
    actionList->setDisabled(isRunning);
    for (QAction* entry : std::as_const(editingEntries))
        entry->setDisabled(isRunning);
    stopEntry->setEnabled(isRunning);
    progressBar->setVisible(isRunning);
}

bool EditWindow::save()
{
    QString problem;
    const QString text = saveGraph(graph, &problem);
    if (!problem.isEmpty()) {
        QMessageBox::critical(this, "Save", QString("Cannot save '%1': %2.").arg(path, problem));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        QMessageBox::critical(this, "Save", QString("Cannot save '%1': %2").arg(path, file.errorString()));
        return false;
    }
    savedText = text;
    setWindowModified(false);
    statusBar()->showMessage("Saved.");
    return true;
}

bool EditWindow::mayClose()
{
    if (run) {
        if (QMessageBox::question(this, "Quit", "The graph is running. Stop it?") != QMessageBox::Yes)
            return false;
        // The run may have ended while the question was up.
        graph.parameters.stop();
        closesAfterRun = run != nullptr;
        if (closesAfterRun)
            return false;
    }
    applyEdits();
    if (saveGraph(graph) == savedText)
        return true;
    const auto answer = QMessageBox::question(this, "Quit", "The graph has unsaved changes. Save them?",
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    return answer == QMessageBox::Discard || (answer == QMessageBox::Save && save());
}

void EditWindow::closeEvent(QCloseEvent* event)
{
    event->setAccepted(mayClose());
}

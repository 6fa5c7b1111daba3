/*
 * Runs part of the edited graph on a second thread and tells a panel, from the event loop, how it
 * ended. `run` makes a fresh Job and picks the last action; then `start` fills the Job and starts
 * the thread, or, with nothing to run or the user's refusal, `finish` is queued alone. Both ways
 * lead to `finish`, which takes the result out of the Job, drops it and calls `runFinished`.
 */
#include "host/EngineRunner.h"

#include "host/BackgroundRun.h"
#include "host/MainUI.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopedValueRollback>

#include <optional>

namespace {

/// Stays up, and so keeps the user from editing, until the run that it stops has really ended.
class RunDialog : public QProgressDialog {
public:
    explicit RunDialog(GlobalParameters& parameters)
        : QProgressDialog("Running the graph...", "Stop", 0, 0), parameters(parameters)
    {
        setWindowTitle("Reading the Input");
        setWindowModality(Qt::ApplicationModal);
        // The base class connects its own signal to `cancel`, which would hide the dialog while
        // the run is still winding down.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, &RunDialog::reject);
    }

    void reject() override { parameters.stop(); }

private:
    GlobalParameters& parameters;
};

bool userAccepts(const QString& sideEffects)
{
    return sideEffects.isEmpty() ||
           QMessageBox::question(QApplication::activeWindow(), "Run the Graph",
                                 sideEffects + "\nRun it all the same?", QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

/// As the receiver of the run's signals, it takes those that are still queued away with it.
struct EngineRunner::Job : QObject {
    ActionItem* source = nullptr;
    bool endedAtFirstRow = false;
    std::optional<PinOutMetaData> firstRow;
    // Members are destroyed last to first: the dialog, the thread, then this, so the graph's
    // setting gets its old value back only once the thread object is gone.
    std::optional<QScopedValueRollback<bool>> skipWrites;
    std::optional<BackgroundRun> thread;
    std::optional<RunDialog> dialog;
};

EngineRunner::EngineRunner() = default;
EngineRunner::~EngineRunner() = default;

void EngineRunner::run(int pin, ActionItem* action, PinType type, bool skipWrites)
{
    job = std::make_unique<Job>();
    succeeded = false;
    metaData.clear();
    ActionItem* source = action->getActionItemOnInPin(std::max(pin, 0));
    ActionItem* last = type == InputPin ? source : action;
    // With InputPin and no wire, `last` is null, so nothing runs and `succeeded` stays false. The
    // failing branch queues `finish`, so that `runFinished`, which may delete the runner, is never
    // called from inside `run`.
    if (last && MainUI::editedGraph() && (!skipWrites || !source || userAccepts(sideEffectsUpTo(*source))))
        start(*last, source, skipWrites);
    else
        QMetaObject::invokeMethod(
            job.get(), [this] { finish(); }, Qt::QueuedConnection);
}

void EngineRunner::start(ActionItem& last, ActionItem* source, bool skipWrites)
{
    Graph& graph = *MainUI::editedGraph();
    job->source = source;
    job->skipWrites.emplace(graph.parameters.skipDatabaseWrites, skipWrites);
    BackgroundRun& thread = job->thread.emplace(graph, &last);
    if (source) {
        thread.graphRun.watch(*source,
                              [job = job.get(), &graph, isLast = source == &last](const OneRow& row) {
                                  if (!job->firstRow)
                                      job->firstRow = row.metaData();
                                  // Tells the stop below from one by the user: `finish` counts
                                  // this one as success.
                                  job->endedAtFirstRow = isLast;
                                  if (isLast)
                                      graph.parameters.stop();
                              });
    }
    QObject::connect(&thread, &QThread::finished, job.get(), [this] { finish(); });
    QObject::connect(&thread, &BackgroundRun::progressed, job.get(), [this](const QString& text) {
        if (job->dialog)
            job->dialog->setLabelText(text);
    });
    thread.start();

    // Most runs are over before a dialog would be worth its flash.
    constexpr unsigned long patienceInMilliseconds = 300;
    if (!thread.wait(patienceInMilliseconds))
        job->dialog.emplace(graph.parameters).show();
}

void EngineRunner::finish()
{
    if (job->thread) {
        // QThread emits `finished` shortly before the thread has really ended.
        job->thread->wait();
        succeeded = job->endedAtFirstRow || job->thread->outcome == GraphRun::Outcome::Done;
        // A source that gave no row still has a description, taken from its output row.
        if (succeeded && job->source)
            metaData = job->firstRow.value_or(job->source->getOutputRowForOutputPin(0)->metaData());
    }
    // The Job goes first, because nothing here may touch the runner after `runFinished`; by then
    // the dialog is closed and the write setting restored.
    job.reset();
    runFinished();
}

QString sideEffectsUpTo(ActionItem& last)
{
    for (const ActionItem* action : Graph::chainOf(last))
        if (action->hasSideEffects())
            return "Running " + action->label() + " may write a file or change a database.";
    return {};
}

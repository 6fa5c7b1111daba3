#include "host/GraphRun.h"

#include "host/MainUI.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

/// "0:07", "12:34", "1:02:03".
QString durationText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    const QString minutesAndSeconds =
        QString("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QChar('0'));
    if (seconds < 3600)
        return minutesAndSeconds;
    return QString("%1:%2").arg(seconds / 3600).arg(minutesAndSeconds.rightJustified(5, '0'));
}

/// Calls `tick` at every interval on a thread of its own, while it lives.
class Ticker {
public:
    Ticker(std::chrono::milliseconds interval, std::function<void()> tick)
        : thread([this, interval, tick = std::move(tick)] {
              std::unique_lock lock(mutex);
              while (!wake.wait_for(lock, interval, [this] { return stopping; })) {
                  lock.unlock();
                  tick();
                  lock.lock();
              }
          })
    {
    }
    ~Ticker()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread; ///< last, so that it starts after the others are made
};

} // namespace

QString Progress::text() const
{
    QString line = QString("%1: %2 rows, %3").arg(action).arg(rowCount).arg(durationText(milliseconds));
    if (rowsMove && milliseconds > 0)
        line += QString(", %1 rows/s").arg(qRound64(1000.0 * double(rowCount) / double(milliseconds)));
    if (!rowsMove && !running.isEmpty())
        line += ", in " + running + (phase.isEmpty() ? QString() : ": " + phase);
    else if (!rowsMove && !phase.isEmpty())
        line += ", " + phase;
    return completion < 0 ? line : line + QString(" (%1%)").arg(qRound(100 * completion));
}

double MovingCompletion::shown(double completion, qint64 milliseconds)
{
    if (last && *last != completion)
        movedAt = milliseconds;
    last = completion;
    return completion >= 0 && movedAt && milliseconds - *movedAt < stillFor ? completion : -1;
}

GraphRun::GraphRun(Graph& graph) : graph(graph)
{
    for (const auto& action : graph.actions)
        action->hasError = action->hasWarning = false;
    graph.parameters.runningState = RunningState::Running;
    graph.parameters.forgetUnknownNames();
}

GraphRun::~GraphRun()
{
    for (const auto& action : graph.actions) {
        action->flow = {};
        action->outputRow = {};
    }
    graph.parameters.runningState = RunningState::Idle;
}

void GraphRun::watch(ActionItem& action, std::function<void(const OneRow&)> tap,
                     std::function<void(const OneRow&)> atEnd)
{
    action.flow.tap = std::move(tap);
    action.flow.atEnd = std::move(atEnd);
}

GraphRun::Outcome GraphRun::execute()
{
    if (graph.actions.empty())
        MainUI::addLog(LogWarning, "Warning: the graph has no actions, so nothing ran.");
    for (const auto& action : graph.actions)
        if (!graph.consumerOf(*action) && execute(*action) != Outcome::Done)
            break;
    return outcome();
}

GraphRun::Outcome GraphRun::execute(ActionItem& last)
{
    constexpr std::chrono::milliseconds reportInterval(200);
    const QVector<ActionItem*> chain = Graph::chainOf(last);
    activity.begin(&last);
    sinceChainBegan.start();
    completion = {};
    rowsSeen = 0;
    rowsMovedAt = 0;
    // The clock goes on also while an action works a long time without handing on a row.
    std::optional<Ticker> ticker;
    if (reportProgress)
        ticker.emplace(reportInterval, [this, &last] { report(last); });

    const int started = start(chain);
    while (last.produceRow()) {
    }
    if (graph.parameters.isRunning()) {
        warnOfUnreadInputs(chain);
        for (ActionItem* action : chain)
            if (action->flow.atEnd)
                action->flow.atEnd(action->outputRow);
    }
    // Sources first: a reader gives up its locks before a writer of the same file commits.
    for (ActionItem* action : chain.mid(0, started)) {
        const ActionItem::Call call(*action);
        action->closeRun();
        if (action->hasError)
            graph.parameters.runningState = RunningState::Failed;
    }
    return outcome();
}

/// Returns the number of actions whose `init` was called.
int GraphRun::start(const QVector<ActionItem*>& chain)
{
    int started = 0;
    for (ActionItem* action : chain) {
        if (!graph.parameters.isRunning())
            break;
        ++started;
        action->flow.isConsumed = action != chain.last();
        action->flow.activity = &activity;
        const ActionItem::Call call(*action);
        if (action->init() == 0)
            action->setRunFunction();
        else
            graph.parameters.runningState = RunningState::Failed;
    }
    return started;
}

/// An action that ran and read none of its input, as loadShape does that reads the files that it names,
/// leaves what feeds it unrun: its wire is of no use, which the user would not see otherwise.
void GraphRun::warnOfUnreadInputs(const QVector<ActionItem*>& chain)
{
    const SpeakingAction host(nullptr);
    for (ActionItem* action : chain) {
        if (!action->flow.hasStepped || action->flow.hasPulled)
            continue;
        for (auto wire = action->inputs.cbegin(); wire != action->inputs.cend(); ++wire) {
            MainUI::addLog(LogWarning,
                           QString("Warning: %1 read nothing from its input pin %2, so %3 did not run: "
                                   "the action does not read that pin as it is set.")
                               .arg(action->label())
                               .arg(wire.key())
                               .arg(wire.value()->label()));
            action->hasWarning = true;
        }
    }
}

void GraphRun::report(const ActionItem& last)
{
    constexpr qint64 stillAfterMilliseconds = 1000;
    const qint64 milliseconds = sinceChainBegan.elapsed();
    const quint64 rowCount = activity.rowCount();
    if (rowCount != std::exchange(rowsSeen, rowCount))
        rowsMovedAt = milliseconds;
    const bool rowsMove = rowCount > 0 && milliseconds - rowsMovedAt < stillAfterMilliseconds;
    const auto [running, phase] = activity.now();
    // Until the run's thread has taken the first estimate, there is none to compare the next with.
    const std::optional<double> estimate = activity.completion();
    reportProgress({last.label(), rowCount, milliseconds,
                    estimate ? completion.shown(*estimate, milliseconds) : -1, rowsMove,
                    running && running != &last ? running->label() : QString(), phase});
}

GraphRun::Outcome GraphRun::outcome() const
{
    const RunningState state = graph.parameters.runningState;
    return state == RunningState::Running   ? Outcome::Done
           : state == RunningState::Stopped ? Outcome::Stopped
                                            : Outcome::Failed;
}

#include "host/GraphRun.h"

#include "host/MainUI.h"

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

} // namespace

QString Progress::text() const
{
    QString line = QString("%1: %2 rows, %3").arg(action).arg(rowCount).arg(durationText(milliseconds));
    if (milliseconds > 0)
        line += QString(", %1 rows/s").arg(qRound64(1000.0 * double(rowCount) / double(milliseconds)));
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
    sinceReport.start();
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
    const QVector<ActionItem*> chain = Graph::chainOf(last);
    sinceChainBegan.start();
    completion = {};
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
        const SpeakingAction speaking(action);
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
        if (reportProgress)
            action->flow.heartbeat = [this, chain] { beat(chain); };
        const SpeakingAction speaking(action);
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

void GraphRun::beat(const QVector<ActionItem*>& chain)
{
    constexpr int intervalInMilliseconds = 200;
    if (!sinceReport.hasExpired(intervalInMilliseconds))
        return;
    sinceReport.restart();
    quint64 rowCount = 0;
    for (const ActionItem* action : chain)
        rowCount = std::max(rowCount, action->flow.rowCount);
    const qint64 milliseconds = sinceChainBegan.elapsed();
    reportProgress({chain.last()->label(), rowCount, milliseconds,
                    completion.shown(chain.last()->completion(), milliseconds)});
}

GraphRun::Outcome GraphRun::outcome() const
{
    const RunningState state = graph.parameters.runningState;
    return state == RunningState::Running   ? Outcome::Done
           : state == RunningState::Stopped ? Outcome::Stopped
                                            : Outcome::Failed;
}

#include "host/GraphRun.h"

QString Progress::text() const
{
    const QString rows = QString("%1: %2 rows").arg(action).arg(rowCount);
    return completion < 0 ? rows : rows + QString(" (%1%)").arg(qRound(100 * completion));
}

GraphRun::GraphRun(Graph& graph) : graph(graph)
{
    for (const auto& action : graph.actions)
        action->hasError = action->hasWarning = false;
    graph.parameters.runningState = RunningState::Running;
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

void GraphRun::watch(ActionItem& action, std::function<void(const OneRow&)> tap)
{
    action.flow.tap = std::move(tap);
}

GraphRun::Outcome GraphRun::execute()
{
    for (const auto& action : graph.actions)
        if (!graph.consumerOf(*action) && execute(*action) != Outcome::Done)
            break;
    return outcome();
}

GraphRun::Outcome GraphRun::execute(ActionItem& last)
{
    const QVector<ActionItem*> chain = Graph::chainOf(last);
    const int started = start(chain);
    while (last.produceRow()) {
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

void GraphRun::beat(const QVector<ActionItem*>& chain)
{
    constexpr int intervalInMilliseconds = 200;
    if (!sinceReport.hasExpired(intervalInMilliseconds))
        return;
    sinceReport.restart();
    quint64 rowCount = 0;
    for (const ActionItem* action : chain)
        rowCount = std::max(rowCount, action->flow.rowCount);
    reportProgress({chain.last()->label(), rowCount, chain.last()->completion()});
}

GraphRun::Outcome GraphRun::outcome() const
{
    const RunningState state = graph.parameters.runningState;
    return state == RunningState::Running   ? Outcome::Done
           : state == RunningState::Stopped ? Outcome::Stopped
                                            : Outcome::Failed;
}

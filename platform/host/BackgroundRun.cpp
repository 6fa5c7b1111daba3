/*
 * Runs a graph on its own thread, passes progress on as signals and keeps the outcome.
 */
#include "host/BackgroundRun.h"

BackgroundRun::BackgroundRun(Graph& graph, ActionItem* last)
    : graphRun(graph), parameters(graph.parameters), last(last)
{
    graphRun.onProgress(
        [this](const Progress& progress) { emit progressed(progress.text(), progress.completion); });
}

BackgroundRun::~BackgroundRun()
{
    // The thread uses members of this object, so it must end before they go.
    parameters.stop();
    wait();
}

void BackgroundRun::run()
{
    outcome = last ? graphRun.execute(*last) : graphRun.execute();
}

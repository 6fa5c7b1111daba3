#pragma once

#include "host/Graph.h"

#include <QElapsedTimer>

struct Progress {
    QString action;    ///< the last action of the chain that runs
    quint64 rowCount;  ///< the most rows that any action of the chain has handed on
    double completion; ///< from 0 to 1, negative without an estimate

    QString text() const;
};

/// One run of a graph. It can be stopped, through the graph's parameters, from its construction on.
class GraphRun {
public:
    enum class Outcome { Done, Failed, Stopped };

    explicit GraphRun(Graph& graph);
    ~GraphRun();

    /// `tap` sees every row that leaves the action.
    void watch(ActionItem& action, std::function<void(const OneRow&)> tap);
    /// `report` is called on the run's thread, a few times a second.
    void onProgress(std::function<void(const Progress&)> report) { reportProgress = std::move(report); }

    /// Runs every chain, up to the first that fails.
    Outcome execute();
    /// Runs only the chain that leads to `last`.
    Outcome execute(ActionItem& last);

private:
    int start(const QVector<ActionItem*>& chain);
    void beat(const QVector<ActionItem*>& chain);
    Outcome outcome() const;

    Graph& graph;
    std::function<void(const Progress&)> reportProgress;
    QElapsedTimer sinceReport;
};

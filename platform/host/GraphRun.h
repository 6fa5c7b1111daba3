#pragma once

#include "host/Graph.h"
#include "host/RunActivity.h"

#include <QElapsedTimer>

#include <optional>

struct Progress {
    QString action;       ///< the last action of the chain that runs
    quint64 rowCount;     ///< the most rows that any action of the chain has handed on
    qint64 milliseconds;  ///< since the chain began
    double completion;    ///< from 0 to 1 while the estimate moves; negative otherwise
    bool rowsMove = true; ///< whether a row has been handed on in the last second
    QString running = {}; ///< the action whose code runs, when it is not `action`
    QString phase = {};   ///< what the running action said that it does

    /// "readSQLite #1: 120000 rows, 0:12, 10000 rows/s (40%)"; while no row moves, the rate gives way to what
    /// runs: "saveShapeGIS #2: 918456 rows, 0:12, writing 't.gpkg'", "saveShapeGIS #2: 0 rows, 0:05, in
    /// loadShape #1".
    QString text() const;
};

/// Passes on an action's estimate of its completion only while it moves. An estimate that stands still,
/// such as a reader's guess made once, would tell nothing true of the run's end.
class MovingCompletion {
public:
    /// The estimate at that moment of the chain, or -1.
    double shown(double completion, qint64 milliseconds);

private:
    static constexpr qint64 stillFor = 2000;
    std::optional<double> last;
    std::optional<qint64> movedAt;
};

/// One run of a graph. It can be stopped, through the graph's parameters, from its construction on.
class GraphRun {
public:
    enum class Outcome { Done, Failed, Stopped };

    explicit GraphRun(Graph& graph);
    ~GraphRun();

    /// `tap` sees every row that leaves the action. `atEnd` sees its output row, with its columns, once its
    /// chain has ended well, before the action is closed: also when no row has left it.
    void watch(ActionItem& action, std::function<void(const OneRow&)> tap,
               std::function<void(const OneRow&)> atEnd = {});
    /// `report` is called a few times a second, on a thread of its own, also while no row moves.
    void onProgress(std::function<void(const Progress&)> report) { reportProgress = std::move(report); }

    /// Runs every chain, up to the first that fails.
    Outcome execute();
    /// Runs only the chain that leads to `last`.
    Outcome execute(ActionItem& last);

private:
    int start(const QVector<ActionItem*>& chain);
    /// On the thread that reports the progress.
    void report(const ActionItem& last);
    void warnOfUnreadInputs(const QVector<ActionItem*>& chain);
    Outcome outcome() const;

    Graph& graph;
    std::function<void(const Progress&)> reportProgress;
    RunActivity activity;
    QElapsedTimer sinceChainBegan;
    // Only the reporting thread uses these while a chain runs.
    MovingCompletion completion;
    quint64 rowsSeen = 0;
    qint64 rowsMovedAt = 0;
};

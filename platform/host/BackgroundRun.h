#pragma once

#include "host/GraphRun.h"

#include <QThread>

/// A run on a thread of its own. Nothing else may touch the graph until `finished`.
class BackgroundRun : public QThread {
    Q_OBJECT

public:
    /// Runs the chain that leads to `last`, or every chain when it is null.
    explicit BackgroundRun(Graph& graph, ActionItem* last = nullptr);
    /// Stops the run and waits for it.
    ~BackgroundRun() override;

    GraphRun graphRun;
    GraphRun::Outcome outcome = GraphRun::Outcome::Failed;

signals:
    void progressed(const QString& text, double completion);

private:
    void run() override;

    GlobalParameters& parameters;
    ActionItem* last;
};

#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <limits>
#include <mutex>
#include <optional>

class ActionItem;

/// What the chain that runs is doing, told by the run's thread to the thread that draws the progress line.
/// The run's side costs a few plain stores a step, without a lock.
class RunActivity {
public:
    /// Begins a chain whose estimate of completion is that of `last`.
    void begin(ActionItem* last);

    // The run's thread.
    /// A call of the action's code begins or ends: a step, `init` or `closeRun`. Calls nest, as a step
    /// pulls rows from upstream.
    const ActionItem* enter(const ActionItem* action)
    {
        const ActionItem* previous = running.load(std::memory_order_relaxed);
        running.store(action, std::memory_order_relaxed);
        return previous;
    }
    void leave(const ActionItem* previous) { running.store(previous, std::memory_order_relaxed); }
    void name(const ActionItem* action, const QString& phase);
    void forget(const ActionItem* action);
    /// An action of the chain has handed on its `count`th row.
    void handedOn(quint64 count)
    {
        if (count > mostRows.load(std::memory_order_relaxed))
            mostRows.store(count, std::memory_order_relaxed);
    }
    /// Takes the estimate of completion when the drawing thread has asked for it.
    void sampleCompletion()
    {
        if (completionWanted.load(std::memory_order_relaxed))
            takeCompletion();
    }

    // The drawing thread.
    /// The most rows that an action of the chain has handed on.
    quint64 rowCount() const { return mostRows.load(std::memory_order_relaxed); }
    /// The action whose code runs now, or null, and what it said that it does.
    std::pair<const ActionItem*, QString> now() const;
    /// The last estimate that was taken, none before the first, and a request for the next.
    std::optional<double> completion();

private:
    void takeCompletion();

    static constexpr double noEstimate = std::numeric_limits<double>::quiet_NaN();

    std::atomic<const ActionItem*> running = nullptr;
    std::atomic<quint64> mostRows = 0;
    std::atomic<bool> completionWanted = false;
    std::atomic<double> lastCompletion = noEstimate;
    ActionItem* last = nullptr;

    mutable std::mutex mutex;
    QHash<const ActionItem*, QString> phases;
};

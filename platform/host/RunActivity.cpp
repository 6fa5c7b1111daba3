/*
 * Passes a running chain's state between two threads: atomics carry the frequent values, the mutex
 * guards the phase texts, and completion estimates travel by request and answer.
 */
#include "host/RunActivity.h"

#include "host/ActionItem.h"

#include <cmath>

void RunActivity::begin(ActionItem* lastOfChain)
{
    last = lastOfChain;
    running = nullptr;
    mostRows = 0;
    completionWanted = false;
    lastCompletion = noEstimate;
    const std::lock_guard lock(mutex);
    phases.clear();
}

void RunActivity::name(const ActionItem* action, const QString& phase)
{
    const std::lock_guard lock(mutex);
    phases.insert(action, phase);
}

void RunActivity::forget(const ActionItem* action)
{
    const std::lock_guard lock(mutex);
    phases.remove(action);
}

void RunActivity::takeCompletion()
{
    // The exchange clears the request, so that one request costs at most one estimate.
    if (completionWanted.exchange(false) && last)
        lastCompletion = last->completion();
}

std::pair<const ActionItem*, QString> RunActivity::now() const
{
    const ActionItem* action = running.load(std::memory_order_relaxed);
    const std::lock_guard lock(mutex);
    return {action, phases.value(action)};
}

std::optional<double> RunActivity::completion()
{
    // Returns the estimate taken earlier; this request is answered when the run's thread next
    // samples.
    completionWanted = true;
    const double estimate = lastCompletion;
    return std::isnan(estimate) ? std::nullopt : std::optional(estimate);
}

#pragma once

#include "host/OneRow.h"

#include <memory>

class ActionItem;

/// Runs a part of the edited graph for a panel. Meanwhile the user can do nothing but stop it.
class EngineRunner {
public:
    enum PinType {
        OutputPin = 0, ///< the action itself runs, to its end
        InputPin = 1,  ///< only what feeds the pin runs, up to its first row
    };

    EngineRunner();
    /// Stops a run that is under way and waits for it; `runFinished` is then not called.
    virtual ~EngineRunner();

    /// Starts the run; a negative `pin` is the first. With `skipWrites` database writes are off, and the
    /// user is asked first when an action upstream has side effects all the same.
    void run(int pin, ActionItem* action, PinType type, bool skipWrites);
    /// Called once for each `run`, from the event loop, however the run went. It may delete the runner.
    virtual void runFinished() = 0;

    /// False when the run was declined, failed or was stopped by the user.
    bool succeeded = false;
    /// The description of the action's input pin.
    PinOutMetaData metaData;

private:
    struct Job;
    void start(ActionItem& last, ActionItem* source, bool skipWrites);
    void finish();

    std::unique_ptr<Job> job;
};

/// Says which of `last` and the actions that feed it has side effects; empty when none has.
QString sideEffectsUpTo(ActionItem& last);

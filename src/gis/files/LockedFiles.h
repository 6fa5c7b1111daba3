#pragma once

#include "host/GlobalParameters.h"

#include <sqlite3.h>

#include <chrono>

/// How long, in all, a run waits for a file or a folder that another process holds locked.
inline constexpr std::chrono::milliseconds lockedFileWait{10000};

/// Has SQLite wait for a file that another connection holds locked, up to `lockedFileWait` in all over every
/// statement of the connections it is given, and not once the run is stopped. It must outlive them.
class LockWait {
public:
    explicit LockWait(const GlobalParameters& run) : run(run) {}
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    void attach(sqlite3* database);
    /// Waits a little, unless the time is up or the run stopped. Returns whether it did.
    bool pause();

private:
    const GlobalParameters& run;
    std::chrono::steady_clock::duration spent{};
};

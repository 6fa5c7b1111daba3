/*
 * Makes SQLite retry on a lock by sleeping in short steps until the shared time is spent;
 * returning false makes it give up.
 */
#include "gis/files/LockedFiles.h"

#include <thread>

namespace {

constexpr std::chrono::milliseconds pauseLength{10};

} // namespace

void LockWait::attach(sqlite3* database)
{
    sqlite3_busy_handler(
        database, [](void* wait, int) { return int(static_cast<LockWait*>(wait)->pause()); }, this);
}

bool LockWait::pause()
{
    if (!run.isRunning() || spent >= lockedFileWait)
        return false;
    // Only the time spent waiting counts, not the work between two waits.
    const auto start = std::chrono::steady_clock::now();
    // The last sleep is cut to what is left: 5 ms after 9995.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pauseLength, lockedFileWait - spent));
    spent += std::chrono::steady_clock::now() - start;
    return true;
}

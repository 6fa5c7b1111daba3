/*
 * Runs a thread that asks the condition about every 100 ms while a statement is watched, and
 * cancels that statement when it holds.
 */
#include "odbcapi/Canceller.h"

OdbcCanceller::OdbcCanceller(std::function<bool()> mustCancel)
    : thread(&OdbcCanceller::patrol, this, std::move(mustCancel))
{
}

OdbcCanceller::~OdbcCanceller()
{
    {
        const std::lock_guard lock(mutex);
        hasEnded = true;
    }
    ending.notify_one();
    thread.join();
}

void OdbcCanceller::watch(SQLHSTMT statement)
{
    const std::lock_guard lock(mutex);
    watched = statement;
}

void OdbcCanceller::patrol(const std::function<bool()>& mustCancel)
{
    std::unique_lock lock(mutex);
    // The lock is held during SQLCancel, so `watch(nullptr)` cannot return while a cancel is under
    // way.
    while (!ending.wait_for(lock, std::chrono::milliseconds(100), [this] { return hasEnded; }))
        if (watched && mustCancel())
            SQLCancel(watched);
}

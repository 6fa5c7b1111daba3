#pragma once

// Ending the process at once, as a signal handler must when a run does not stop, without cutting short the
// few renames that put a file set in place: they are finished first, and the last words say what they did.

#include <QString>

#include <functional>

/// While one lives, the process is not ended by `endProcessAtOnce`: that waits for the last of them to go.
/// It lasts for a few renames, never for a write or a wait.
class UninterruptedReplacement {
public:
    /// `abandon` clears away what the replacement would have used, should the exit already be under way.
    explicit UninterruptedReplacement(const std::function<void()>& abandon);
    ~UninterruptedReplacement();
    UninterruptedReplacement(const UninterruptedReplacement&) = delete;
    UninterruptedReplacement& operator=(const UninterruptedReplacement&) = delete;

    /// Once the renames are done: what the files now hold, which every later forced exit of the process
    /// tells.
    static void settle(const QString& outcome);
};

/// Writes `message`, then a line for each outcome of a replacement that `notePrefix` begins, to standard
/// error, and ends the process with `status`, at once, or when no replacement is in progress any more: then
/// it returns, and the last replacement to end does so. Safe in a signal handler; the texts must outlive the
/// process.
void endProcessAtOnce(int status, const char* message, const char* notePrefix);

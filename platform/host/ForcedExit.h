#pragma once

// Ending the process at once, as a signal handler must when a run does not stop, without cutting short the
// few renames that put a file set in place: they are finished first.

/// While one lives, the process is not ended by `endProcessAtOnce`: that waits for the last of them to go.
/// It lasts for a few renames, never for a write or a wait.
class UninterruptedReplacement {
public:
    UninterruptedReplacement();
    ~UninterruptedReplacement();
    UninterruptedReplacement(const UninterruptedReplacement&) = delete;
    UninterruptedReplacement& operator=(const UninterruptedReplacement&) = delete;
};

/// Writes `message` to standard error and ends the process with `status`, at once, or when no replacement
/// is in progress any more: then it returns, and the last replacement to end does so. Safe in a signal
/// handler; `message` must outlive the process.
void endProcessAtOnce(int status, const char* message);

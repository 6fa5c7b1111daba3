#pragma once

#include <QByteArray>

class GlobalParameters;

// Some libraries write their messages straight to standard error, which no setting of theirs stops: past
// the masking of secrets, and without the name of the action that caused them.

/// While one lives, what is written to standard error goes into a file of its own; when the outermost one
/// goes, each line of it is logged as a warning through `MainUI::addLog`, on the thread that made it, which
/// names the action that speaks; past 50 of them, it says how many more there were. It takes the whole
/// process's standard error: one thread holds it at a time, and another waits. Meant for a library call, not
/// for code that logs itself.
class StandardErrorToLog {
public:
    StandardErrorToLog();
    ~StandardErrorToLog();
    StandardErrorToLog(const StandardErrorToLog&) = delete;
    StandardErrorToLog& operator=(const StandardErrorToLog&) = delete;
};

/// While one lives, the captures that end on its thread once the run has been stopped log nothing: what a
/// library says then is about what the stop did to its statements, such as a rollback of what was rolled
/// back.
class QuietOnceStopped {
public:
    explicit QuietOnceStopped(const GlobalParameters& run);
    ~QuietOnceStopped();
    QuietOnceStopped(const QuietOnceStopped&) = delete;
    QuietOnceStopped& operator=(const QuietOnceStopped&) = delete;

private:
    const GlobalParameters* outer;
};

/// The process's own standard error, also while a `StandardErrorToLog` lives, taken when the process starts.
/// Safe in a signal handler.
int standardErrorHandle();
/// The host's own lines go there, so that no capture takes them for a library's.
void writeStandardError(const QByteArray& text);

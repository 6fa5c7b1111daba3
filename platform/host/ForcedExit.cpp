#include "host/ForcedExit.h"

#include "host/StandardErrorToLog.h"

#include <atomic>
#include <cstring>

#include <unistd.h>

namespace {

// Sequentially consistent throughout: a replacement that begins and an exit that is asked for each see the
// other, whichever comes first, so that neither the rename nor the exit is lost.
std::atomic<int> replacements = 0;
std::atomic<bool> exitAsked = false;
std::atomic<int> exitStatus = 0;
std::atomic<const char*> exitMessage = nullptr;
std::atomic<bool> exitTaken = false;

[[noreturn]] void endNow()
{
    if (!exitTaken.exchange(true)) {
        if (const char* message = exitMessage.load()) [[maybe_unused]]
            const auto written = write(standardErrorHandle(), message, std::strlen(message));
        _exit(exitStatus.load());
    }
    // Another thread is ending the process.
    for (;;)
        pause();
}

} // namespace

UninterruptedReplacement::UninterruptedReplacement()
{
    replacements.fetch_add(1);
    // Too late to begin: the exit may already be under way.
    if (exitAsked.load())
        endNow();
}

UninterruptedReplacement::~UninterruptedReplacement()
{
    if (replacements.fetch_sub(1) == 1 && exitAsked.load())
        endNow();
}

void endProcessAtOnce(int status, const char* message)
{
    if (!exitAsked.load()) {
        exitStatus.store(status);
        exitMessage.store(message);
    }
    exitAsked.store(true);
    if (replacements.load() == 0)
        endNow();
}

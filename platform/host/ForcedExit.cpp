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
std::atomic<const char*> exitNotePrefix = nullptr;
std::atomic<bool> exitTaken = false;

/// What the replacements of the process did, the last first. Never freed: a signal handler may read it.
struct Note {
    const char* text;
    Note* next;
};
std::atomic<Note*> notes = nullptr;

void say(const char* text)
{
    if (text) [[maybe_unused]]
        const auto written = write(standardErrorHandle(), text, std::strlen(text));
}

[[noreturn]] void endNow()
{
    if (!exitTaken.exchange(true)) {
        say(exitMessage.load());
        for (const Note* note = notes.load(); note; note = note->next) {
            say(exitNotePrefix.load());
            say(note->text);
        }
        _exit(exitStatus.load());
    }
    // Another thread is ending the process.
    for (;;)
        pause();
}

} // namespace

UninterruptedReplacement::UninterruptedReplacement(const std::function<void()>& abandon)
{
    replacements.fetch_add(1);
    // Too late to begin: the exit may already be under way.
    if (exitAsked.load()) {
        abandon();
        endNow();
    }
}

UninterruptedReplacement::~UninterruptedReplacement()
{
    if (replacements.fetch_sub(1) == 1 && exitAsked.load())
        endNow();
}

void UninterruptedReplacement::settle(const QString& outcome)
{
    auto* note = new Note{strdup((outcome + '\n').toLocal8Bit().constData()), notes.load()};
    while (!notes.compare_exchange_weak(note->next, note)) {
    }
}

void endProcessAtOnce(int status, const char* message, const char* notePrefix)
{
    if (!exitAsked.load()) {
        exitStatus.store(status);
        exitMessage.store(message);
        exitNotePrefix.store(notePrefix);
    }
    exitAsked.store(true);
    if (replacements.load() == 0)
        endNow();
}

#include "host/StandardErrorToLog.h"

#include "host/MainUI.h"

#include <QStringList>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::recursive_mutex holder;
int depth = 0; ///< of the holder's nested captures
std::FILE* capture = nullptr;
std::atomic<int> ownError = STDERR_FILENO;

} // namespace

StandardErrorToLog::StandardErrorToLog()
{
    holder.lock();
    if (depth++ > 0)
        return;
    // Kept for the process: a forced exit writes through it while the capture lasts.
    if (ownError.load() == STDERR_FILENO)
        if (const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); copy >= 0)
            ownError.store(copy);
    std::fflush(stderr);
    // A file, not a pipe: a library that writes more than a pipe holds would wait for a reader forever.
    capture = ownError.load() == STDERR_FILENO ? nullptr : std::tmpfile();
    if (capture && dup2(fileno(capture), STDERR_FILENO) < 0) {
        std::fclose(capture);
        capture = nullptr;
    }
}

StandardErrorToLog::~StandardErrorToLog()
{
    QByteArray text;
    if (--depth == 0 && capture) {
        std::fflush(stderr);
        dup2(ownError.load(), STDERR_FILENO);
        std::rewind(capture);
        char block[4096];
        for (size_t size = 0; (size = std::fread(block, 1, sizeof block, capture)) > 0;)
            text.append(block, int(size));
        std::fclose(capture);
        capture = nullptr;
    }
    holder.unlock();
    // An indented line goes on the message before it.
    QStringList messages;
    for (const QByteArray& line : text.split('\n')) {
        const QString part = QString::fromUtf8(line).trimmed();
        if (part.isEmpty())
            continue;
        if (!messages.isEmpty() && (line.startsWith('\t') || line.startsWith(' ')))
            messages.last() += "\n\t" + part;
        else
            messages << part;
    }
    for (const QString& message : messages)
        MainUI::addLog(LogWarning, message);
}

int standardErrorHandle()
{
    return ownError.load();
}

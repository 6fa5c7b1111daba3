#include "host/StandardErrorToLog.h"

#include "host/GlobalParameters.h"
#include "host/MainUI.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

/// Taken before anything can capture it, so that no thread ever writes the host's own lines into a capture.
int duplicateOfStandardError()
{
    const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    return copy >= 0 ? copy : STDERR_FILENO;
}

const int ownError = duplicateOfStandardError();

std::recursive_mutex holder;
int depth = 0; ///< of the holder's nested captures
std::FILE* capture = nullptr;
thread_local const GlobalParameters* quietRun = nullptr;

/// A library that speaks of every row would otherwise fill the log, and memory.
constexpr int mostMessages = 50;
constexpr int longestLine = 1 << 20;

/// The messages of a capture, an indented line going on the message before it.
class Messages {
public:
    void addLine(const QByteArray& line)
    {
        const QString part = QString::fromUtf8(line).trimmed();
        if (part.isEmpty())
            return;
        const bool continues = line.startsWith('\t') || line.startsWith(' ');
        if (continues && (left > 0 || !shown.isEmpty())) {
            if (left == 0)
                shown.last() += "\n\t" + part;
        } else if (shown.size() < mostMessages) {
            shown << part;
        } else {
            ++left;
        }
    }

    void read(std::FILE* file)
    {
        std::rewind(file);
        QByteArray line;
        char block[4096];
        for (size_t size = 0; (size = std::fread(block, 1, sizeof block, file)) > 0;) {
            for (size_t start = 0; start < size;) {
                const char* end = static_cast<const char*>(std::memchr(block + start, '\n', size - start));
                const size_t length = (end ? end - block : size) - start;
                line.append(block + start, int(std::min<size_t>(length, longestLine - line.size())));
                start += length;
                if (end) {
                    addLine(line);
                    line.clear();
                    ++start;
                }
            }
        }
        addLine(line);
    }

    void log() const
    {
        for (const QString& message : shown)
            MainUI::addLog(LogWarning, message);
        if (left > 0)
            MainUI::addLog(
                LogWarning,
                QString("%1 more lines that a library wrote to standard error are not shown.").arg(left));
    }

private:
    QStringList shown;
    qint64 left = 0;
};

} // namespace

StandardErrorToLog::StandardErrorToLog()
{
    holder.lock();
    if (depth++ > 0)
        return;
    std::fflush(stderr);
    // A file, not a pipe: a library that writes more than a pipe holds would wait for a reader forever.
    capture = ownError == STDERR_FILENO ? nullptr : std::tmpfile();
    if (capture && dup2(fileno(capture), STDERR_FILENO) < 0) {
        std::fclose(capture);
        capture = nullptr;
    }
}

StandardErrorToLog::~StandardErrorToLog()
{
    Messages messages;
    if (--depth == 0 && capture) {
        std::fflush(stderr);
        dup2(ownError, STDERR_FILENO);
        messages.read(capture);
        std::fclose(capture);
        capture = nullptr;
    }
    holder.unlock();
    if (!quietRun || quietRun->isRunning())
        messages.log();
}

QuietOnceStopped::QuietOnceStopped(const GlobalParameters& run) : outer(std::exchange(quietRun, &run)) {}

QuietOnceStopped::~QuietOnceStopped()
{
    quietRun = outer;
}

int standardErrorHandle()
{
    return ownError;
}

void writeStandardError(const QByteArray& text)
{
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t written = write(ownError, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

/*
 * Runs programs, chiefly the host, and gathers their exit code and output; -1 stands for any end
 * but a normal exit. The variants put the program on a terminal, limit the size of its files, or
 * signal it at a chosen moment. All but the terminal variant use QProcess and close its input at
 * once, so a program that reads it meets the end instead of waiting.
 */
#include "support/Programs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int patienceInMilliseconds = 200000;

} // namespace

ProgramResult runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool ended =
        process.waitForFinished(patienceInMilliseconds) && process.exitStatus() == QProcess::NormalExit;
    ProgramResult result{ended ? process.exitCode() : -1, process.readAllStandardOutput(),
                         process.readAllStandardError()};
    // Covers a program that did not start, crashed or ran out of time; in the last case QProcess
    // kills it on destruction.
    if (!ended)
        result.err += program + ": " + process.errorString();
    return result;
}

QString hostProgram()
{
    return QCoreApplication::applicationDirPath() + "/quorvela-host";
}

ProgramResult runHost(const QStringList& arguments)
{
    return runProgram(hostProgram(), arguments);
}

ProgramResult runHostOnTerminal(const QStringList& arguments)
{
    return runOnTerminal(hostProgram(), arguments);
}

ProgramResult runOnTerminal(const QString& program, const QStringList& arguments)
{
    // `argv` points into these arrays, so they must live until `execv`. Everything is converted
    // before the fork, leaving the child nothing to do but start the program.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return {-1, {}, QString("forkpty: ") + std::strerror(errno)};
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only if `execv` fails. `_exit` keeps the child from running the test program's
        // own exit handlers.
        _exit(127);
    }
    QByteArray text;
    char buffer[4096];
    // The end of the output is an error, EIO, once the host has closed the terminal.
    for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            text.append(buffer, int(count));
        else if (errno != EINTR)
            break;
    }
    // The output is read to its end before the wait, since a program blocked on a full terminal
    // would never exit.
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    // A terminal merges both output streams, so all text is returned as `err` and `out` stays
    // empty.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, QString::fromUtf8(text)};
}

// After `-c` and its script, bash takes the next word as `$0`, here the host, and the rest as
// `$@`. `exec` keeps the limit and the ignored signal, and makes the exit code the host's own.
ProgramResult runHostOnFullDisk(const QStringList& arguments, int kibibytes)
{
    // Without its signal, a write beyond the limit fails as it would on a full disk.
    return runProgram(
        "bash", QStringList{"-c", QString("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(kibibytes),
                            hostProgram()} +
                    arguments);
}

ProgramResult interruptHost(const QString& graph, const QString& printed, int rows, int signal,
                            int againAfterMilliseconds)
{
    QProcess host;
    host.start(hostProgram(), {"run", graph, "--print", printed});
    host.closeWriteChannel();
    // With `rows` 2 the loop below waits for three line ends, the header's and two rows'. What it
    // reads is kept and joined to the remainder at the end.
    QByteArray out;
    // The first line is the header.
    while (out.count('\n') <= rows && host.waitForReadyRead(patienceInMilliseconds))
        out += host.readAllStandardOutput();
    // A host that has ended has no process to signal: 0 would name the test's own group.
    if (const qint64 id = host.processId(); id > 0) {
        ::kill(pid_t(id), signal);
        // A negative pause means a single signal.
        if (againAfterMilliseconds >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(againAfterMilliseconds));
            ::kill(pid_t(id), signal);
        }
    }
    const bool ended =
        host.waitForFinished(patienceInMilliseconds) && host.exitStatus() == QProcess::NormalExit;
    return {ended ? host.exitCode() : -1, out + host.readAllStandardOutput(), host.readAllStandardError()};
}

ProgramResult signalHostAtEvent(const QStringList& arguments, const QString& folder, unsigned mask, int nth,
                                const std::vector<int>& signalNumbers, int delayMicroseconds)
{
    const int watch = inotify_init1(IN_CLOEXEC);
    // The watch is in place before the host starts, so its first events are not missed.
    inotify_add_watch(watch, QFile::encodeName(folder).constData(), mask);
    QProcess host;
    host.start(hostProgram(), arguments);
    host.closeWriteChannel();
    // Read at once: the process is signalled as soon as the event comes, not when Qt's loop would see it.
    alignas(inotify_event) char events[4096];
    int seen = 0;
    while (seen < nth && host.state() != QProcess::NotRunning) {
        pollfd ready{watch, POLLIN, 0};
        // The wait is cut into 20 ms pieces because QProcess notices the host's end only when
        // called; otherwise `state()` would never change and the loop would not stop.
        if (poll(&ready, 1, 20) <= 0) {
            host.waitForFinished(0);
            continue;
        }
        // One read may bring several events, each a header plus `len` bytes of name. `seen` can
        // thus jump past `nth`, say from 1 to 3, hence the `>=` below.
        const ssize_t size = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < size;
             at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
            ++seen;
    }
    // A host that ended before the nth event is not signalled.
    if (const qint64 id = host.processId(); id > 0 && seen >= nth) {
        if (delayMicroseconds > 0)
            usleep(useconds_t(delayMicroseconds));
        for (int number : signalNumbers)
            ::kill(pid_t(id), number);
    }
    close(watch);
    const bool ended =
        host.waitForFinished(patienceInMilliseconds) && host.exitStatus() == QProcess::NormalExit;
    return {ended ? host.exitCode() : -1, host.readAllStandardOutput(), host.readAllStandardError()};
}

#include "support/Programs.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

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

ProgramResult runHostOnFullDisk(const QStringList& arguments, int kibibytes)
{
    // Without its signal, a write beyond the limit fails as it would on a full disk.
    return runProgram(
        "bash", QStringList{"-c", QString("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(kibibytes),
                            hostProgram()} +
                    arguments);
}

ProgramResult interruptHost(const QString& graph, const QString& printed, int rows, int signal)
{
    QProcess host;
    host.start(hostProgram(), {"run", graph, "--print", printed});
    host.closeWriteChannel();
    QByteArray out;
    // The first line is the header.
    while (out.count('\n') <= rows && host.waitForReadyRead(patienceInMilliseconds))
        out += host.readAllStandardOutput();
    // A host that has ended has no process to signal: 0 would name the test's own group.
    if (const qint64 id = host.processId(); id > 0)
        ::kill(pid_t(id), signal);
    const bool ended =
        host.waitForFinished(patienceInMilliseconds) && host.exitStatus() == QProcess::NormalExit;
    return {ended ? host.exitCode() : -1, out + host.readAllStandardOutput(), host.readAllStandardError()};
}

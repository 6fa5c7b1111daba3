#include "support/Programs.h"

#include <QCoreApplication>
#include <QProcess>

ProgramResult runProgram(const QString& program, const QStringList& arguments)
{
    constexpr int patienceInMilliseconds = 200000;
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

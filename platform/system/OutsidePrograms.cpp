#include "system/OutsidePrograms.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

struct Whereabouts {
    OutsideProgram program;
    const char* place; ///< from the application's directory; null for a tool of the system
    const char* nameOnPath;
};

constexpr Whereabouts programs[] = {
    {OutsideProgram::SpatialiteGui, "spatialite_gui", "spatialite-gui"},
    {OutsideProgram::ShapeViewer, "ShpView", "ShpView"},
    {OutsideProgram::SqliteExplorer, "VexoSqliteExplorer", "VexoSqliteExplorer"},
    {OutsideProgram::Curl, "../curl/curl", "curl"},
    {OutsideProgram::Unzip, "unzip", "unzip"},
    {OutsideProgram::TaskList, nullptr, "tasklist"},
    {OutsideProgram::TaskKill, nullptr, "taskkill"},
};

} // namespace

QString findProgram(OutsideProgram program, const QString& applicationDir)
{
    const Whereabouts& entry = *std::ranges::find(programs, program, &Whereabouts::program);
    if (entry.place) {
        const QString path = QDir::cleanPath(applicationDir + '/' + entry.place);
        for (const char* suffix : {".exe", ""})
            if (const QFileInfo file(path + suffix); file.isFile() && file.isExecutable())
                return file.filePath();
    }
    return QStandardPaths::findExecutable(entry.nameOnPath);
}

bool programExists(OutsideProgram program)
{
    return !findProgram(program).isEmpty();
}

bool startDetached(OutsideProgram program, const QStringList& arguments)
{
    return startDetached(findProgram(program), arguments);
}

bool startDetached(const QString& path, const QStringList& arguments)
{
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

ProgramEnd runToEnd(OutsideProgram program, const QStringList& arguments, const QString& directory,
                    ProgramLimits limits)
{
    const QString path = findProgram(program);
    if (path.isEmpty())
        return {};
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(path, arguments);

    ProgramEnd end;
    end.started = process.waitForStarted(limits.millisecondsToStart);
    // The program reads an empty input and its errors are dropped. Neither goes through the null device,
    // which some machines have as a plain file that any program may have written.
    process.closeWriteChannel();
    process.closeReadChannel(QProcess::StandardError);
    if (!end.started || !process.waitForFinished(limits.millisecondsToFinish)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        end.exitCode = process.exitCode();
        end.output = process.readAllStandardOutput();
    }
    return end;
}

bool openWebAddress(const QString& address)
{
    return !address.isEmpty() && QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

bool openWithDesktop(const QString& file)
{
    return !file.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

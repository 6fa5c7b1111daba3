#include "system/Processes.h"

#include "system/OutsidePrograms.h"

#include <QDir>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace {

struct Process {
    pid_t id;
    pid_t parent;
    QString name;
};

/// The kernel keeps only the first 15 bytes of a name: a longer one is taken from the command line, where a
/// script comes after its interpreter.
QString fullName(const QByteArray& shortName, const QString& directory)
{
    constexpr int longestShortName = 15;
    QFile commandLine(directory + "/cmdline");
    if (shortName.size() == longestShortName && commandLine.open(QIODevice::ReadOnly))
        for (const QByteArray& word : commandLine.readAll().split('\0').mid(0, 3))
            if (const QByteArray name = word.mid(word.lastIndexOf('/') + 1); name.startsWith(shortName))
                return QFile::decodeName(name);
    return QFile::decodeName(shortName);
}

/// The user's living processes, other than this one.
std::vector<Process> ownProcesses()
{
    std::vector<Process> processes;
    for (const QFileInfo& entry : QDir("/proc").entryInfoList({"[1-9]*"}, QDir::Dirs, QDir::NoSort)) {
        const pid_t id = entry.fileName().toInt();
        QFile file(entry.filePath() + "/stat");
        if (id <= 0 || id == getpid() || entry.ownerId() != geteuid() || !file.open(QIODevice::ReadOnly))
            continue;
        // "id (name) state parent ...", where the name may hold anything.
        const QByteArray status = file.readAll();
        const int nameStart = status.indexOf('(') + 1;
        const int nameEnd = status.lastIndexOf(')');
        const QByteArrayList fields = status.mid(nameEnd + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z")
            processes.push_back({id, fields[1].toInt(),
                                 fullName(status.mid(nameStart, nameEnd - nameStart), entry.filePath())});
    }
    return processes;
}

void killTree(pid_t root, const std::vector<Process>& processes)
{
    kill(root, SIGKILL);
    for (const Process& process : processes)
        if (process.parent == root)
            killTree(process.id, processes);
}

} // namespace

bool isProcessRunning(const QString& imageName)
{
    if (programExists(OutsideProgram::TaskList))
        return runToEnd(OutsideProgram::TaskList, {"/NH", "/FO", "CSV", "/FI", "IMAGENAME eq " + imageName})
            .output.startsWith('"' + imageName.toLocal8Bit());
    return std::ranges::count(ownProcesses(), imageName, &Process::name) > 0;
}

void endProcesses(const QString& imageName)
{
    if (programExists(OutsideProgram::TaskKill)) {
        startDetached(OutsideProgram::TaskKill, {"/F", "/IM", imageName, "/T"});
        return;
    }
    const std::vector<Process> processes = ownProcesses();
    for (const Process& process : processes)
        if (process.name == imageName)
            killTree(process.id, processes);
}

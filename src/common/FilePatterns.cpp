#include "common/FilePatterns.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

bool hasWildcards(const QString& name)
{
    return name.contains('*') || name.contains('?') || name.contains('[');
}

/// The pattern as the folder's filter takes it. A '[' that no ']' closes stands for itself, as in the shell:
/// the filter would take it for an expression that is never valid, which matches no file.
QString withOpenBracketsAsThemselves(const QString& pattern)
{
    QString filter;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '[') {
            filter += pattern[i];
            continue;
        }
        // A ']' just after the '[', or after its '!', is one of the characters that it stands for.
        const int first =
            i + 1 + (i + 1 < pattern.size() && (pattern[i + 1] == '!' || pattern[i + 1] == '^'));
        const int close = pattern.indexOf(']', first + 1);
        if (close < 0) {
            filter += "[[]";
            continue;
        }
        filter += pattern.mid(i, close + 1 - i);
        i = close;
    }
    return filter;
}

} // namespace

QStringList filesMatching(const QString& pattern)
{
    const QFileInfo info(pattern);
    // The folder's names are compared in any letter case, which would add 'A.GPKG' to 'a.gpkg', or read it
    // in the place of a folder or a broken link 'a.gpkg', which opening then reports. A file named with
    // brackets, as 'roads[2019].shp', is that file too, not those that the brackets would match.
    if (info.isFile() || (!hasWildcards(info.fileName()) && (info.exists() || info.isSymLink())))
        return {pattern};
    const QDir folder = info.absoluteDir();
    QStringList paths;
    if (!info.fileName().isEmpty())
        for (const QString& name : folder.entryList({withOpenBracketsAsThemselves(info.fileName())},
                                                    QDir::Files | QDir::Hidden, QDir::Name))
            paths.append(folder.filePath(name));
    return paths.isEmpty() ? QStringList{pattern} : paths;
}

QString whyNoPlainFile(const QString& path)
{
    struct stat file = {};
    return stat(QFile::encodeName(path).constData(), &file) == 0 && !S_ISREG(file.st_mode) &&
                   !S_ISDIR(file.st_mode)
               ? "it is no plain file"
               : QString();
}

QString whyUnreadable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return "it is a folder";
    if (const QString problem = whyNoPlainFile(path); !problem.isEmpty())
        return problem;
    if (!info.exists() && hasWildcards(info.fileName()))
        return QFileInfo(info.absolutePath()).isDir()
                   ? QString("no file in '%1' matches '%2'").arg(info.absolutePath(), info.fileName())
                   : QString("there is no folder '%1'").arg(info.absolutePath());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

QString kindOfFile(const QString& path)
{
    QFile file(path);
    if (!whyNoPlainFile(path).isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray start = file.read(16);
    if (start.isEmpty())
        return "it is empty";
    if (start == QByteArray("SQLite format 3", 16))
        return "it is an SQLite database";
    // The file code of a shapefile's .shp and .shx files, big-endian.
    if (start.startsWith(QByteArray("\0\0\x27\x0a", 4)))
        return "it is part of a shapefile";
    return {};
}

QString otherCaseOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return {};
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QString("; there is '%1', but letter case counts").arg(folder.filePath(name));
    return {};
}

QString whyUnwritable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return "it is a folder";
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) {
        // Where a folder that is to be made would go.
        QFileInfo parent(folder.absolutePath());
        while (!parent.exists() && !parent.isRoot())
            parent.setFile(parent.absolutePath());
        const QString missing = QString("there is no folder '%1'").arg(folder.filePath());
        if (!parent.isDir())
            return missing + QString(", and '%1' is a file").arg(parent.filePath());
        if (!parent.isWritable())
            return missing +
                   QString(", and none can be made in '%1', which cannot be written").arg(parent.filePath());
        return missing;
    }
    if (info.exists() && !info.isWritable())
        return "it cannot be written";
    if (!info.exists() && !folder.isWritable())
        return QString("the folder '%1' cannot be written").arg(folder.filePath());
    return {};
}

QString reasonOf(const QString& problem)
{
    return problem.isEmpty() ? QString() : ' ' + problem.left(1).toUpper() + problem.mid(1) + '.';
}

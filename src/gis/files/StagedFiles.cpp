#include "gis/files/StagedFiles.h"

#include "host/MainUI.h"

#include <QFileInfo>

namespace {

constexpr char folderName[] = "/.staged-XXXXXX";

QString folderTemplate(const QString& target)
{
    return QFileInfo(target).absolutePath() + folderName;
}

} // namespace

StagedFiles::StagedFiles(const QString& target) : folder(folderTemplate(target)) {}

QString StagedFiles::problem() const
{
    return folder.isValid() ? QString() : folder.errorString();
}

QString StagedFiles::path(const QString& target) const
{
    return folder.filePath(QFileInfo(target).fileName());
}

QString StagedFiles::pathOfSameLength(const QString& target)
{
    // The template's Xs are replaced by as many characters.
    return folderTemplate(target) + '/' + QFileInfo(target).fileName();
}

QString StagedFiles::irreplaceable(const QStringList& targets)
{
    for (const QString& target : targets)
        if (const QFileInfo file(target); file.isDir() && !file.isSymLink())
            return target;
    return {};
}

QString whyFileCannotGrow(const QString& path)
{
    // A device or a pipe has no room to try: it would take the trial's bytes for data.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return {};
    // A write into the file's own folder, which is on the disk that the writer has run out of.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return file.errorString();
    const qint64 size = file.size();
    const QByteArray block(1 << 16, '\0');
    // A write that meets the end of the room is short; only the next one fails, and says why.
    qint64 written = 0;
    for (qint64 step = file.seek(size); step > 0 && written < block.size(); written += step)
        step = std::max<qint64>(file.write(block.constData() + written, block.size() - written), 0);
    const QString reason = written == block.size() ? QString() : file.errorString();
    file.resize(size);
    return reason;
}

QString whyWriteFailed(const QFileDevice& file)
{
    // After a short write, Qt has no reason to give.
    const QString reason = whyFileCannotGrow(file.fileName());
    return reason.isEmpty() ? file.errorString() : reason;
}

QString StagedFiles::replace(const QStringList& targets, bool& isOld, const GlobalParameters& run) const
{
    isOld = false;
    if (!run.isRunning())
        return {};
    QStringList unique = targets;
    unique.removeDuplicates();
    // The old files are moved into the folder first, so that they can come back if a new one fails to move.
    std::vector<std::pair<QString, QString>> movedAway;
    QStringList placed;
    const auto undo = [&](const QString& target, bool old) {
        for (const QString& done : placed)
            QFile::remove(done);
        for (const auto& [original, kept] : movedAway)
            QFile::rename(kept, original);
        isOld = old;
        return target;
    };

    int number = 0;
    for (const QString& target : unique) {
        if (!QFileInfo::exists(target))
            continue;
        QString kept;
        do
            kept = folder.filePath(QString("old-%1").arg(number++));
        while (QFileInfo::exists(kept));
        if (!irreplaceable({target}).isEmpty() || !QFile::rename(target, kept))
            return undo(target, true);
        movedAway.emplace_back(target, kept);
    }
    for (const QString& target : unique) {
        const QString staged = path(target);
        if (!QFileInfo::exists(staged))
            continue;
        if (!QFile::rename(staged, target))
            return undo(target, false);
        placed << target;
    }
    // The renames take no time to speak of, and cannot be undone once a stop would be noticed.
    if (!run.isRunning())
        MainUI::addLog(LogWarning, "Warning: the run was stopped once the new '" + targets.first() +
                                       "' had replaced the old.");
    return {};
}

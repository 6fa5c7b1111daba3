#include "gis/files/StagedFiles.h"

#include "host/ForcedExit.h"
#include "host/MainUI.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char folderPattern[] = ".staged-*";
constexpr char folderName[] = "/.staged-XXXXXX";
/// The file whose lock the owner of the folder holds.
constexpr char ownerName[] = "/owner";
/// Present from before the first rename until after the last: the renames that a replacement makes.
constexpr char journalName[] = "/journal";
/// Where the new files are written, apart from the folder's own, whatever their names.
constexpr char newFolder[] = "/new/";
/// As many as the system follows.
constexpr int maximumLinks = 40;

QString folderTemplate(const QString& target)
{
    return QFileInfo(target).absolutePath() + folderName;
}

/// Also a link that leads nowhere.
bool isPresent(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

bool move(const QString& from, const QString& to)
{
    // Unlike QFile::rename, it never copies: a copy cut short would be half a file.
    return ::rename(QFile::encodeName(from), QFile::encodeName(to)) == 0;
}

/// One target of a replacement; `old` and `fresh` are the names in the folder of its old and its new file,
/// empty when it has none.
struct Move {
    QString target;
    QString old;
    QString fresh;
};

/// A replacement, as the folder `folder` records it, or as it is to be recorded there.
struct Replacement {
    QString folder;
    std::vector<Move> moves;

    QString inFolder(const QString& name) const { return folder + '/' + name; }

    bool record() const
    {
        QJsonArray list;
        for (const auto& [target, old, fresh] : moves)
            list.append(QJsonObject{{"target", target}, {"old", old}, {"new", fresh}});
        // Whole or absent: a journal cut short must not be read.
        QFile file(folder + journalName + QString(".part"));
        const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() &&
               move(file.fileName(), folder + journalName);
    }

    bool read()
    {
        QFile file(folder + journalName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject move = value.toObject();
            moves.push_back({move["target"].toString(), move["old"].toString(), move["new"].toString()});
        }
        return true;
    }

    /// Whether each of its targets lies beside the folder, and each of its files in the folder. Another user
    /// who may write there may have left it, to have a later run move the files that it names.
    bool staysBeside() const
    {
        const auto canonicalFolder = [](const QString& path) {
            return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        };
        const auto isInFolder = [](const QString& name) {
            return name.isEmpty() || (QDir::isRelativePath(name) && !name.split('/').contains(".."));
        };
        const QString beside = canonicalFolder(folder);
        return std::ranges::all_of(moves, [&](const Move& m) {
            return QDir::isAbsolutePath(m.target) && !QFileInfo(m.target).fileName().isEmpty() &&
                   canonicalFolder(m.target) == beside && isInFolder(m.old) && isInFolder(m.fresh);
        });
    }

    /// Every new file has taken its place; and so, since the old ones are moved first, every old one has
    /// left.
    bool isPlaced() const
    {
        return std::ranges::none_of(
            moves, [&](const Move& m) { return !m.fresh.isEmpty() && isPresent(inFolder(m.fresh)); });
    }

    /// Moves the old files that still stand away, where a new set is in place. Returns true when it could.
    bool finish() const
    {
        bool done = true;
        for (const auto& [target, old, fresh] : moves)
            if (!old.isEmpty() && fresh.isEmpty() && !isPresent(inFolder(old)) && isPresent(target))
                done = move(target, inFolder(old)) && done;
        return done;
    }

    /// Brings the old set back: each new file that stands returns to the folder, then its old one comes back.
    /// Each step keeps the folder able to say what is left to do. Returns true when all came back.
    bool undo() const
    {
        bool done = true;
        for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
            const QString kept = inFolder(m->old);
            const QString staged = inFolder(m->fresh);
            if (!m->old.isEmpty() && isPresent(kept)) {
                if (!m->fresh.isEmpty() && isPresent(m->target) && !isPresent(staged))
                    move(m->target, staged);
                done = move(kept, m->target) && done;
            } else if (m->old.isEmpty() && !m->fresh.isEmpty() && isPresent(m->target) &&
                       !isPresent(staged)) {
                done = move(m->target, staged) && done;
            }
        }
        return done;
    }

    /// Finishes or undoes what a process that has ended left. Returns true when the set is whole.
    bool complete() const { return isPlaced() ? finish() : undo(); }
};

/// Removes a folder of ours, its owner file last: a process that ends in the middle leaves a folder that the
/// next run still knows for one of ours, and removes.
void removeFolder(const QString& folder)
{
    QDir directory(folder);
    for (const QFileInfo& entry :
         directory.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!entry.fileName().startsWith(QLatin1String(ownerName + 1)))
            entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                : QFile::remove(entry.filePath());
    QFile::remove(folder + ownerName + QString(".part"));
    QFile::remove(folder + ownerName);
    directory.rmdir(folder);
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

StagedFiles::StagedFiles(const QString& target)
{
    QByteArray name = QFile::encodeName(folderTemplate(target));
    if (!mkdtemp(name.data())) {
        failure =
            QString("cannot make a folder in '%1': %2").arg(QFileInfo(target).absolutePath(), systemReason());
        return;
    }
    folder = QFile::decodeName(name);
    // Locked before others can see it by its name, so that they never take a live run's folder for a dead
    // one.
    const QByteArray part = QFile::encodeName(folder + ownerName + QString(".part"));
    lock = open(part.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0 || !move(QFile::decodeName(part), folder + ownerName) ||
        mkdir(QFile::encodeName(folder + newFolder).constData(), 0700) != 0)
        failure = QString("cannot write to '%1': %2").arg(folder, systemReason());
}

StagedFiles::~StagedFiles()
{
    // Old files that could not come back wait there for a later run to bring them back.
    if (!folder.isEmpty() && !keep)
        removeFolder(folder);
    if (lock >= 0)
        close(lock);
}

QString StagedFiles::path(const QString& target) const
{
    return folder + newFolder + QFileInfo(target).fileName();
}

QString StagedFiles::pathOfSameLength(const QString& target)
{
    // The template's Xs are replaced by as many characters.
    return folderTemplate(target) + newFolder + QFileInfo(target).fileName();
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

void StagedFiles::recover(const QString& target)
{
    // A page is written where its link leads, which no longer leads anywhere while its old file is away.
    QString path = target;
    for (int links = 0; links < maximumLinks && QFileInfo(path).isSymLink(); ++links)
        path = QFileInfo(path).symLinkTarget();
    if (QFileInfo(path).absolutePath() != QFileInfo(target).absolutePath())
        recoverBeside(path);
    recoverBeside(target);
}

void StagedFiles::recoverBeside(const QString& target)
{
    const QDir beside = QFileInfo(target).absoluteDir();
    for (const QString& name : beside.entryList(
             {folderPattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = beside.filePath(name);
        // A folder of another user, or without an owner, is none of ours; one whose owner holds its lock
        // belongs to a live run. A run that ended while it made its folder left the owner under its first
        // name, and nothing else.
        struct stat made = {};
        if (lstat(QFile::encodeName(folder).constData(), &made) != 0 || made.st_uid != geteuid())
            continue;
        int owner = open(QFile::encodeName(folder + ownerName).constData(), O_RDWR | O_CLOEXEC);
        const bool isMade = owner >= 0;
        if (!isMade)
            owner = open(QFile::encodeName(folder + ownerName + QString(".part")).constData(),
                         O_RDWR | O_CLOEXEC);
        if (owner < 0)
            continue;
        if (flock(owner, LOCK_EX | LOCK_NB) == 0) {
            Replacement replacement{folder, {}};
            if (!isMade || !replacement.read() || (replacement.staysBeside() && replacement.complete()))
                removeFolder(folder);
        }
        close(owner);
    }
}

QString StagedFiles::replace(const QStringList& targets, bool& isOld, const GlobalParameters& run) const
{
    isOld = false;
    if (!run.isRunning())
        return {};
    QStringList unique = targets;
    unique.removeDuplicates();
    if (const QString old = irreplaceable(unique); !old.isEmpty()) {
        isOld = true;
        return old;
    }
    Replacement replacement{folder, {}};
    int number = 0;
    for (const QString& target : unique) {
        const bool hasOld = isPresent(target);
        const bool hasNew = isPresent(path(target));
        if (hasOld || hasNew)
            replacement.moves.push_back({target, hasOld ? QString("old-%1").arg(number++) : QString(),
                                         hasNew ? newFolder + 1 + QFileInfo(target).fileName() : QString()});
    }
    if (replacement.moves.empty())
        return {};
    if (!replacement.record()) {
        moveFailure = systemReason();
        return replacement.moves.front().target;
    }

    {
        // The old files are moved into the folder first, so that they can come back if a new one fails to
        // move, and so that the folder tells which set to make whole if the process ends in the middle.
        const UninterruptedReplacement uninterrupted;
        const auto undo = [&](const QString& target, bool old) {
            moveFailure = systemReason();
            if (replacement.undo())
                QFile::remove(folder + journalName);
            else
                keep = true;
            isOld = old;
            return target;
        };
        for (const auto& [target, old, fresh] : replacement.moves)
            if (!old.isEmpty() && !move(target, replacement.inFolder(old)))
                return undo(target, true);
        for (const auto& [target, old, fresh] : replacement.moves)
            if (!fresh.isEmpty() && !move(replacement.inFolder(fresh), target))
                return undo(target, false);
        QFile::remove(folder + journalName);
    }
    warnIfStoppedAfterReplacing(run, targets.first());
    return {};
}

void warnIfStoppedAfterReplacing(const GlobalParameters& run, const QString& target)
{
    // The renames take no time to speak of, and cannot be undone once a stop would be noticed.
    if (!run.isRunning())
        MainUI::addLog(LogWarning,
                       "Warning: the run was stopped once the new '" + target + "' had replaced the old.");
}

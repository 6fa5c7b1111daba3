#include "gis/files/StagedFiles.h"

#include "gis/files/LockedFiles.h"
#include "host/ForcedExit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cstdio>
#include <cstdlib>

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
/// Far more than the journal of a set of six files.
constexpr qint64 longestJournal = 1 << 20;
/// The names that a replacement gives the old files in the folder.
constexpr char oldPrefix[] = "old-";

/// Whether a folder of ours may hold this name at its top, whatever its run had come to.
bool isOwnEntry(const QString& name)
{
    static const QRegularExpression own(R"(\A(?:(?:owner|journal)(?:\.part)?|new|old-\d+)\z)");
    return own.match(name).hasMatch();
}

/// The folder part of a name as written, which the system resolves where it stands: a name cleaned first, as
/// Qt cleans it, would take 'link/..' for the folder of the link, where the system goes to the parent of
/// where the link leads.
QString folderAsWritten(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString(".") : slash == 0 ? QString("/") : path.left(slash);
}

/// The name made absolute without cleaning it.
QString absoluteAsWritten(const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : QDir::currentPath() + '/' + path;
}

/// That folder as the system finds it, whatever links lead there; empty when it cannot be found.
QString realFolderOf(const QString& path)
{
    char* real = realpath(QFile::encodeName(folderAsWritten(path)).constData(), nullptr);
    const QString folder = real ? QFile::decodeName(real) : QString();
    std::free(real);
    return folder;
}

/// The place of a name: its real folder and the name; empty when the folder cannot be found.
QString placeOf(const QString& path)
{
    const QString folder = realFolderOf(path);
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    if (folder.isEmpty() || name.isEmpty() || name == "." || name == "..")
        return {};
    return (folder.endsWith('/') ? folder : folder + '/') + name;
}

/// Why recovery may not move what is at `path`; empty for nothing there, and for a plain file. A link could
/// have the file it names moved, or written later where it leads. A file of several names may move: it is
/// one that the ended run moved, as the journal proves, and no file that someone put there.
QString whyNotMovable(const QString& path)
{
    struct stat file = {};
    if (lstat(QFile::encodeName(path).constData(), &file) != 0)
        return errno == ENOENT ? QString() : QString("'%1' cannot be looked at").arg(path);
    if (S_ISLNK(file.st_mode))
        return QString("'%1' is a link").arg(path);
    return S_ISREG(file.st_mode) ? QString() : QString("'%1' is no plain file").arg(path);
}

/// Holds the lock of a folder, with which the runs that replace files there take turns, so that the files of
/// two of them never mix.
class FolderLock {
public:
    /// Waits for it, as long as `wait` lets it.
    FolderLock(const QString& folder, LockWait& wait)
        : handle(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (handle >= 0 && flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            if (!wait.pause()) {
                isHeld = false;
                return;
            }
        // A folder that cannot be locked, as on some network file systems, is replaced in without a turn.
    }
    ~FolderLock()
    {
        if (handle >= 0)
            close(handle);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// False when another process held it for all the time there was.
    bool isHeld = true;

private:
    int handle;
};

QString folderTemplate(const QString& target)
{
    return folderAsWritten(absoluteAsWritten(target)) + folderName;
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

/// A move back, to where nothing should be: a file that someone has put there since is not lost.
bool moveBack(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from), destination = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Some file systems cannot be asked.
    return errno == EINVAL && !isPresent(to) && move(from, to);
}

/// One target of a replacement; `old` and `fresh` are the names in the folder of its old and its new file,
/// empty when it has none, and `oldIdentity` and `freshIdentity` those files' identities.
struct Move {
    QString target;
    QString old;
    QString fresh;
    QString oldIdentity;
    QString freshIdentity;
};

/// A replacement, as the folder `folder` records it, or as it is to be recorded there.
struct Replacement {
    QString folder;
    std::vector<Move> moves;

    QString inFolder(const QString& name) const { return folder + '/' + name; }

    bool record() const
    {
        QJsonArray list;
        for (const Move& m : moves)
            list.append(QJsonObject{{"target", m.target},
                                    {"old", m.old},
                                    {"new", m.fresh},
                                    {"oldFile", m.oldIdentity},
                                    {"newFile", m.freshIdentity}});
        // Whole or absent: a journal cut short must not be read.
        QFile file(folder + journalName + QString(".part"));
        const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() &&
               move(file.fileName(), folder + journalName);
    }

    /// Reads the journal. Returns why it cannot be read.
    QString read()
    {
        // Only a plain file of the size that a run writes: a pipe would be waited on for ever, and a link or
        // a huge file read whole into memory.
        const int handle = open(QFile::encodeName(folder + journalName).constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status = {};
        QFile file;
        if (handle < 0 || fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size > longestJournal ||
            !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (handle >= 0)
                close(handle);
            return status.st_size > longestJournal ? "its journal is longer than a run writes one"
                                                   : "its journal cannot be read";
        }
        QJsonParseError error{};
        const QJsonDocument journal = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !journal.isArray())
            return "its journal cannot be read";
        for (const QJsonValue& value : journal.array()) {
            const QJsonObject move = value.toObject();
            moves.push_back({move["target"].toString(), move["old"].toString(), move["new"].toString(),
                             move["oldFile"].toString(), move["newFile"].toString()});
        }
        return {};
    }

    /// Why a later run may not carry out the journal for `set`; empty when it may. Anyone who may write
    /// beside the target may have left the folder, or unpacked it from an archive, to have the run move
    /// other files: only the names of the set move, only between their places and the folder, and only
    /// plain files of one name each.
    QString refusal(const QStringList& set) const
    {
        QStringList own;
        for (const QString& name : set)
            own << placeOf(name);
        if (moves.empty())
            return "its journal names no file";
        static const QRegularExpression oldName(QString(R"(\A%1\d+\z)").arg(oldPrefix));
        QSet<QString> targets;
        QSet<QString> olds;
        for (const auto& [target, old, fresh, oldIdentity, freshIdentity] : moves) {
            const QString place = placeOf(target);
            if (!QDir::isAbsolutePath(target) || place.isEmpty() || !own.contains(place))
                return QString("it would move '%1', which is no part of '%2'").arg(target, set.first());
            if (targets.contains(place) || olds.contains(old) || (old.isEmpty() && fresh.isEmpty()) ||
                !(old.isEmpty() || oldName.match(old).hasMatch()) ||
                !(fresh.isEmpty() || fresh == newFolder + 1 + QFileInfo(target).fileName()) ||
                old.isEmpty() != oldIdentity.isEmpty() || fresh.isEmpty() != freshIdentity.isEmpty())
                return QString("its journal does not read as a replacement would write it");
            // A journal names the files of its own set too when it was made for them, by hand or by a run
            // on a copy of the set: only the very files that its run moved may move back.
            for (const auto& [path, identities] :
                 {std::pair{target, QStringList{oldIdentity, freshIdentity}},
                  std::pair{old.isEmpty() ? QString() : inFolder(old), QStringList{oldIdentity}},
                  std::pair{fresh.isEmpty() ? QString() : inFolder(fresh), QStringList{freshIdentity}}})
                if (const QString identity = path.isEmpty() ? QString() : fileIdentity(path);
                    !identity.isEmpty() && !identities.contains(identity))
                    return QString("'%1' is not a file that its run moved").arg(path);
            targets << place;
            if (!old.isEmpty())
                olds << old;
            for (const QString& path : {target, old.isEmpty() ? QString() : inFolder(old),
                                        fresh.isEmpty() ? QString() : inFolder(fresh)})
                if (const QString problem = path.isEmpty() ? QString() : whyNotMovable(path);
                    !problem.isEmpty())
                    return problem;
        }
        if (const QFileInfo fresh(folder + QString(newFolder).chopped(1));
            fresh.isSymLink() || (fresh.exists() && !fresh.isDir()))
            return QString("'%1' is no folder").arg(fresh.filePath());
        // A run makes both for its user alone. Where others may write, they could put another file in the
        // place of one that has been looked at, before it moves.
        for (const QString& path : {folder, folder + QString(newFolder).chopped(1)})
            if (struct stat made = {}; lstat(QFile::encodeName(path).constData(), &made) == 0 &&
                                       (made.st_mode & (S_IWGRP | S_IWOTH)))
                return QString("others may write in '%1'").arg(path);
        return {};
    }

    /// Every new file has taken its place; and so, since the old ones are moved first, every old one has
    /// left.
    bool isPlaced() const
    {
        return std::ranges::none_of(
            moves, [&](const Move& m) { return !m.fresh.isEmpty() && isPresent(inFolder(m.fresh)); });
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
                    moveBack(m->target, staged);
                done = moveBack(kept, m->target) && done;
            } else if (m->old.isEmpty() && !m->fresh.isEmpty() && isPresent(m->target) &&
                       !isPresent(staged)) {
                done = moveBack(m->target, staged) && done;
            }
        }
        return done;
    }

    /// Undoes what a process that has ended left, unless its new set is in place: the old files that it
    /// moved away are then in the folder, which goes. Returns true when the set is whole.
    bool complete() const { return isPlaced() || undo(); }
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

/// Why the folder holds more than a run of ours leaves there; empty when it does not.
QString strangerIn(const QString& folder)
{
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!isOwnEntry(name))
            return QString("it holds '%1', which no run puts there").arg(name);
    return {};
}

/// The owner's file, under its name or its first one; -1 when there is no such plain file.
int openOwner(const QString& folder)
{
    for (const QString& name : {folder + ownerName, folder + ownerName + QString(".part")}) {
        const int owner =
            open(QFile::encodeName(name).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat file = {};
        if (owner >= 0 && fstat(owner, &file) == 0 && S_ISREG(file.st_mode))
            return owner;
        if (owner >= 0)
            close(owner);
    }
    return -1;
}

/// The forced exit's words about a set that a replacement has left as it is now.
QString outcomeOf(const QString& target, bool isPlaced, bool isWhole, const QString& folder)
{
    if (!isWhole)
        return QString(
                   "'%1' is left half replaced: the next saveShapeGIS run on it brings the old files back "
                   "from '%2'")
            .arg(target, folder);
    return isPlaced ? QString("the new '%1' has replaced the old").arg(target)
                    : QString("'%1' keeps its old files").arg(target);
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
    // By its real name, which Qt's cleaning of names leaves as it is.
    folder = realFolderOf(QFile::decodeName(name) + ownerName);
    if (folder.isEmpty())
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

QString whyFileCannotGrow(const QString& path, qint64 room)
{
    // A device or a pipe has no room to try: it would take the trial's bytes for data.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return {};
    // A write into the file's own folder, which is on the disk that the writer has run out of.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return file.errorString();
    const qint64 size = file.size();
    const QByteArray block(int(std::min<qint64>(room, 1 << 16)), '\0');
    // A write that meets the end of the room is short; only the next one fails, and says why.
    qint64 written = 0;
    for (qint64 step = file.seek(size); step > 0 && written < room; written += step)
        step = std::max<qint64>(file.write(block.constData(), std::min<qint64>(block.size(), room - written)),
                                0);
    const QString reason = written >= room ? QString() : file.errorString();
    file.resize(size);
    return reason;
}

QString whyTemporaryFilesCannotGrow(qint64 room)
{
    // Where SQLite looks, in its order.
    for (const QString& folder : {qEnvironmentVariable("SQLITE_TMPDIR"), qEnvironmentVariable("TMPDIR"),
                                  QString("/var/tmp"), QString("/usr/tmp"), QString("/tmp")}) {
        if (const QFileInfo info(folder); folder.isEmpty() || !info.isDir() || !info.isWritable())
            continue;
        QTemporaryFile file(folder + "/.room-XXXXXX");
        const QString reason = file.open() ? whyFileCannotGrow(file.fileName(), room) : file.errorString();
        return reason.isEmpty() ? reason : QString("in '%1': %2").arg(folder, reason);
    }
    return {};
}

QString whyWriteFailed(const QFileDevice& file)
{
    // After a short write, Qt has no reason to give.
    const QString reason = whyFileCannotGrow(file.fileName());
    return reason.isEmpty() ? file.errorString() : reason;
}

QStringList StagedFiles::recover(const QStringList& set, const GlobalParameters& run)
{
    QStringList left;
    // A page is written where its link leads, which no longer leads anywhere while its old file is away.
    QString path = set.first();
    for (int links = 0; set.size() == 1 && links < maximumLinks && QFileInfo(path).isSymLink(); ++links)
        path = QFileInfo(path).symLinkTarget();
    if (path != set.first())
        recoverBeside({path}, run, left);
    // Each folder once: the link's folder is looked at for its own set only when it is another.
    if (path == set.first() || placeOf(path).section('/', 0, -2) != placeOf(set.first()).section('/', 0, -2))
        recoverBeside(set, run, left);
    return left;
}

void StagedFiles::recoverBeside(const QStringList& set, const GlobalParameters& run, QStringList& left)
{
    const QString real = realFolderOf(absoluteAsWritten(set.first()));
    if (real.isEmpty())
        return;
    const QDir beside(real);
    for (const QString& name : beside.entryList(
             {folderPattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = beside.filePath(name);
        // A folder of another user, or without an owner, is none of ours; one whose owner holds its lock
        // belongs to a live run. A run that ended while it made its folder left the owner under its first
        // name, and nothing else.
        struct stat made = {};
        if (lstat(QFile::encodeName(folder).constData(), &made) != 0 || made.st_uid != geteuid())
            continue;
        const int owner = openOwner(folder);
        if (owner < 0)
            continue;
        if (flock(owner, LOCK_EX | LOCK_NB) == 0) {
            Replacement replacement{folder, {}};
            QString problem = strangerIn(folder);
            if (problem.isEmpty() && isPresent(folder + journalName)) {
                // The files are looked at in the turn in which they move: a run that replaces them in the
                // meantime would have its new ones taken for those of the ended run.
                LockWait wait(run);
                const FolderLock turn(beside.path(), wait);
                if (!run.isRunning())
                    problem = "the run was stopped before it put its files back in their places";
                else if (!turn.isHeld)
                    problem = "its files could not all be put back in their places";
                else if ((problem = replacement.read()).isEmpty() &&
                         (problem = replacement.refusal(set)).isEmpty()) {
                    // A forced exit waits for these renames too. It adds no word of them: the set is as the
                    // ended run left it or whole, and this run's own replacement has the last word.
                    const UninterruptedReplacement uninterrupted([] {});
                    if (replacement.complete())
                        removeFolder(folder);
                    else
                        problem = "its files could not all be put back in their places";
                }
            }
            if (problem.isEmpty())
                removeFolder(folder);
            else
                left << QString("the folder '%1', which a run that ended left, is left as it is: %2")
                            .arg(folder, problem);
        }
        close(owner);
    }
}

QString StagedFiles::replace(const QStringList& targets, bool& isOld, bool& replaced,
                             const GlobalParameters& run) const
{
    isOld = false;
    replaced = false;
    LockWait wait(run);
    const FolderLock turn(folderAsWritten(absoluteAsWritten(targets.first())), wait);
    if (!run.isRunning())
        return {};
    if (!turn.isHeld) {
        moveFailure = "another process holds the folder locked";
        return targets.first();
    }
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
            replacement.moves.push_back({target, hasOld ? oldPrefix + QString::number(number++) : QString(),
                                         hasNew ? newFolder + 1 + QFileInfo(target).fileName() : QString(),
                                         hasOld ? fileIdentity(target) : QString(),
                                         hasNew ? fileIdentity(path(target)) : QString()});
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
        // The folder goes within, so that a forced exit leaves none, whenever it comes.
        const UninterruptedReplacement uninterrupted([this] { removeFolder(folder); });
        const auto settle = [&](bool isPlaced) {
            const bool isWhole = isPlaced || replacement.undo();
            keep = !isWhole;
            if (isWhole)
                removeFolder(folder);
            UninterruptedReplacement::settle(outcomeOf(targets.first(), isPlaced, isWhole, folder));
        };
        const auto undo = [&](const QString& target, bool old) {
            moveFailure = systemReason();
            settle(false);
            isOld = old;
            return target;
        };
        for (const auto& [target, old, fresh, oldIdentity, freshIdentity] : replacement.moves)
            if (!old.isEmpty() && !move(target, replacement.inFolder(old)))
                return undo(target, true);
        for (const auto& [target, old, fresh, oldIdentity, freshIdentity] : replacement.moves)
            if (!fresh.isEmpty() && !move(replacement.inFolder(fresh), target))
                return undo(target, false);
        settle(true);
    }
    replaced = true;
    return {};
}

QString fileIdentity(const QString& path)
{
    struct stat file = {};
    if (lstat(QFile::encodeName(path).constData(), &file) != 0)
        return {};
    // The files of one replacement share the file system of their folder, whose device number may change
    // when it is mounted again.
    return QString::number(quint64(file.st_ino));
}

QString stoppedAfterReplacing(const QString& target)
{
    return "Warning: the run was stopped once the new '" + target + "' had replaced the old.";
}

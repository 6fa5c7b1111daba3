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

#include <dirent.h>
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

/// A name in a folder, looked up and renamed through the folder's handle when it has one: a folder held open
/// stays the same folder, whatever is put at its path, even a link to another. `at` is AT_FDCWD for a path.
struct Place {
    int at = AT_FDCWD;
    QByteArray name;
};

Place placeOfPath(const QString& path)
{
    return {AT_FDCWD, QFile::encodeName(path)};
}

/// The entry itself, not where a link leads; false, with errno set, when there is none.
bool lookAt(const Place& place, struct stat& file)
{
    if (place.at < 0 && place.at != AT_FDCWD) {
        errno = ENOENT; // in a folder that is not there
        return false;
    }
    return fstatat(place.at, place.name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0;
}

/// Why recovery may not move what is at `place`, shown as `shown`; empty for nothing there, and for a plain
/// file. A link could have the file it names moved, or written later where it leads. A file of several names
/// may move: it is one that the ended run moved, as the journal proves, and no file that someone put there.
QString whyNotMovable(const Place& place, const QString& shown)
{
    struct stat file = {};
    if (!lookAt(place, file))
        return errno == ENOENT ? QString() : QString("'%1' cannot be looked at").arg(shown);
    if (S_ISLNK(file.st_mode))
        return QString("'%1' is a link").arg(shown);
    return S_ISREG(file.st_mode) ? QString() : QString("'%1' is no plain file").arg(shown);
}

/// A folder opened where it stands, never through a link; -1 when there is none.
int openFolder(int at, const QByteArray& name)
{
    return openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void closeHandle(int& handle)
{
    if (handle >= 0)
        close(handle);
    handle = -1;
}

/// Whether `path` still names the folder held open as `handle`.
bool isStillAt(const QString& path, int handle)
{
    struct stat named = {}, held = {};
    return handle >= 0 && lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           fstat(handle, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

/// The names in the folder held open as `handle`.
QList<QByteArray> namesIn(int handle)
{
    QList<QByteArray> names;
    const int listed = handle < 0 ? -1 : fcntl(handle, F_DUPFD_CLOEXEC, 0);
    DIR* folder = listed < 0 ? nullptr : fdopendir(listed);
    if (!folder) {
        if (listed >= 0)
            close(listed);
        return names;
    }
    rewinddir(folder);
    while (const dirent* entry = readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    closedir(folder);
    return names;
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
bool isPresent(const Place& place)
{
    struct stat file = {};
    return lookAt(place, file);
}

bool isPresent(const QString& path)
{
    return isPresent(placeOfPath(path));
}

bool move(const Place& from, const Place& to)
{
    // Unlike QFile::rename, it never copies: a copy cut short would be half a file.
    return renameat(from.at, from.name.constData(), to.at, to.name.constData()) == 0;
}

/// A move back, to where nothing should be: a file that someone has put there since is not lost.
bool moveBack(const Place& from, const Place& to)
{
    if (renameat2(from.at, from.name.constData(), to.at, to.name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Some file systems cannot be asked.
    return errno == EINVAL && !isPresent(to) && move(from, to);
}

/// What tells the entry apart from every other of its file system; empty when there is none.
QString identityOf(const Place& place)
{
    struct stat file = {};
    // The files of one replacement share the file system of their folder, whose device number may change
    // when it is mounted again.
    return lookAt(place, file) ? QString::number(quint64(file.st_ino)) : QString();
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

/// A replacement, as the folder `folder` records it, or as it is to be recorded there. The folder and its
/// 'new' are held open as `handle` and `fresh` (-1 when there is none): what moves in or out of them moves
/// through those, so that a folder or a link put at their paths in the meantime is never written or emptied.
struct Replacement {
    QString folder;
    int handle = -1;
    int fresh = -1;
    std::vector<Move> moves;

    /// A name of the journal: "new/NAME" in the folder's 'new', else at its top.
    Place inFolder(const QString& name) const
    {
        const QString inNew = newFolder + 1;
        return name.startsWith(inNew) ? Place{fresh, QFile::encodeName(name.mid(inNew.size()))}
                                      : Place{handle, QFile::encodeName(name)};
    }
    QString shown(const QString& name) const { return folder + '/' + name; }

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
        const QByteArray part = QByteArray(journalName + 1) + ".part";
        const int file =
            openat(handle, part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
        bool written = file >= 0;
        for (qsizetype at = 0; written && at < text.size();) {
            const ssize_t step = write(file, text.constData() + at, size_t(text.size() - at));
            written = step > 0;
            at += step;
        }
        if (file >= 0)
            written = close(file) == 0 && written;
        return written && move({handle, part}, {handle, journalName + 1});
    }

    /// Reads the journal. Returns why it cannot be read.
    QString read()
    {
        // Only a plain file of the size that a run writes: a pipe would be waited on for ever, and a link or
        // a huge file read whole into memory.
        const int file = openat(handle, journalName + 1, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status = {};
        QFile journalFile;
        if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size > longestJournal ||
            !journalFile.open(file, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (file >= 0)
                close(file);
            return status.st_size > longestJournal ? "its journal is longer than a run writes one"
                                                   : "its journal cannot be read";
        }
        QJsonParseError error{};
        const QJsonDocument journal = QJsonDocument::fromJson(journalFile.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !journal.isArray())
            return "its journal cannot be read";
        for (const QJsonValue& value : journal.array()) {
            const QJsonObject move = value.toObject();
            moves.push_back({move["target"].toString(), move["old"].toString(), move["new"].toString(),
                             move["oldFile"].toString(), move["newFile"].toString()});
        }
        return {};
    }

    /// Why a later run may not carry out the journal for `set`; empty when it may, and each target is then
    /// the set's own name for it, not the journal's spelling. Anyone who may write beside the target may
    /// have left the folder, or unpacked it from an archive, to have the run move other files: only the
    /// names of the set move, only between their places and the folder, and only plain files of one name
    /// each.
    QString refusal(const QStringList& set)
    {
        QStringList own;
        for (const QString& name : set)
            own << placeOf(name);
        if (moves.empty())
            return "its journal names no file";
        static const QRegularExpression oldName(QString(R"(\A%1\d+\z)").arg(oldPrefix));
        QSet<QString> targets;
        QSet<QString> olds;
        for (auto& [target, old, fresh, oldIdentity, freshIdentity] : moves) {
            const QString place = placeOf(target);
            if (!QDir::isAbsolutePath(target) || place.isEmpty() || !own.contains(place))
                return QString("it would move '%1', which is no part of '%2'").arg(target, set.first());
            if (targets.contains(place) || olds.contains(old) || (old.isEmpty() && fresh.isEmpty()) ||
                !(old.isEmpty() || oldName.match(old).hasMatch()) ||
                !(fresh.isEmpty() || fresh == newFolder + 1 + QFileInfo(target).fileName()) ||
                old.isEmpty() != oldIdentity.isEmpty() || fresh.isEmpty() != freshIdentity.isEmpty())
                return QString("its journal does not read as a replacement would write it");
            // The renames go to the set's own name, which no link along the journal's spelling redirects.
            target = set[own.indexOf(place)];
            // A journal names the files of its own set too when it was made for them, by hand or by a run
            // on a copy of the set: only the very files that its run moved may move back.
            const std::pair<Place, QString> files[] = {
                {placeOfPath(target), target},
                {old.isEmpty() ? Place{} : inFolder(old), old.isEmpty() ? QString() : shown(old)},
                {fresh.isEmpty() ? Place{} : inFolder(fresh), fresh.isEmpty() ? QString() : shown(fresh)}};
            const QStringList identities[] = {{oldIdentity, freshIdentity}, {oldIdentity}, {freshIdentity}};
            for (int i = 0; i < 3; ++i) {
                const auto& [file, name] = files[i];
                if (name.isEmpty())
                    continue;
                if (const QString identity = identityOf(file);
                    !identity.isEmpty() && !identities[i].contains(identity))
                    return QString("'%1' is not a file that its run moved").arg(name);
                if (const QString problem = whyNotMovable(file, name); !problem.isEmpty())
                    return problem;
            }
            targets << place;
            if (!old.isEmpty())
                olds << old;
        }
        const QString freshShown = folder + QString(newFolder).chopped(1);
        if (struct stat made = {}; lookAt({handle, QByteArray(newFolder + 1).chopped(1)}, made)
                                       ? !S_ISDIR(made.st_mode)
                                       : errno != ENOENT)
            return QString("'%1' is no folder").arg(freshShown);
        // A run makes both for its user alone. Where others may write, they could put another file in the
        // place of one that has been looked at, before it moves.
        for (const auto& [held, shownName] : {std::pair{handle, folder}, std::pair{fresh, freshShown}})
            if (struct stat made = {};
                held >= 0 && fstat(held, &made) == 0 && (made.st_mode & (S_IWGRP | S_IWOTH)))
                return QString("others may write in '%1'").arg(shownName);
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
            const Place target = placeOfPath(m->target);
            const Place kept = inFolder(m->old);
            const Place staged = inFolder(m->fresh);
            if (!m->old.isEmpty() && isPresent(kept)) {
                if (!m->fresh.isEmpty() && isPresent(target) && !isPresent(staged))
                    moveBack(target, staged);
                done = moveBack(kept, target) && done;
            } else if (m->old.isEmpty() && !m->fresh.isEmpty() && isPresent(target) && !isPresent(staged)) {
                done = moveBack(target, staged) && done;
            }
        }
        return done;
    }

    /// Undoes what a process that has ended left, unless its new set is in place: the old files that it
    /// moved away are then in the folder, which goes. Returns true when the set is whole.
    bool complete() const { return isPlaced() || undo(); }
};

/// Empties the folder held open as `handle`, but for the owner's file at its top; what it holds is removed
/// through the handles of its folders, and so never where a link leads.
void removeEntries(int handle, bool isTop, int depth = 0)
{
    for (const QByteArray& name : namesIn(handle)) {
        if (isTop && name.startsWith(ownerName + 1))
            continue;
        if (unlinkat(handle, name.constData(), 0) == 0 || errno != EISDIR)
            continue;
        // A folder that no run of ours makes, deeper than one of ours goes, is left.
        if (int inner = depth < maximumLinks ? openFolder(handle, name) : -1; inner >= 0) {
            removeEntries(inner, false, depth + 1);
            closeHandle(inner);
            unlinkat(handle, name.constData(), AT_REMOVEDIR);
        }
    }
}

/// Removes a folder of ours, held open as `handle`, its owner file last: a process that ends in the middle
/// leaves a folder that the next run still knows for one of ours, and removes. The folder's name goes only
/// while it still names that folder.
void removeFolder(const QString& folder, int handle)
{
    if (handle < 0)
        return;
    removeEntries(handle, true);
    unlinkat(handle, QByteArray(ownerName + 1).append(".part").constData(), 0);
    unlinkat(handle, ownerName + 1, 0);
    if (isStillAt(folder, handle))
        rmdir(QFile::encodeName(folder).constData());
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

/// Why the folder holds more than a run of ours leaves there; empty when it does not.
QString strangerIn(int handle)
{
    for (const QByteArray& name : namesIn(handle))
        if (const QString decoded = QFile::decodeName(name); !isOwnEntry(decoded))
            return QString("it holds '%1', which no run puts there").arg(decoded);
    return {};
}

/// The owner's file, under its name or its first one; -1 when there is no such plain file.
int openOwner(int handle)
{
    for (const QByteArray& name : {QByteArray(ownerName + 1), QByteArray(ownerName + 1) + ".part"}) {
        const int owner = openat(handle, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    // Held open from here on: whatever is put at its path later, a link say, is neither written nor emptied.
    handle = openFolder(AT_FDCWD, name);
    struct stat made = {};
    if (handle < 0 || fstat(handle, &made) != 0 || made.st_uid != geteuid() || (made.st_mode & 077)) {
        failure =
            QString("cannot write to '%1': %2").arg(folder, handle < 0 ? systemReason() : "it was replaced");
        closeHandle(handle);
        return;
    }
    // Locked before others can see it by its name, so that they never take a live run's folder for a dead
    // one.
    const QByteArray part = QByteArray(ownerName + 1) + ".part";
    lock = openat(handle, part.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const QByteArray fresh = QByteArray(newFolder + 1).chopped(1);
    if (lock < 0 || flock(lock, LOCK_EX) != 0 || !move({handle, part}, {handle, ownerName + 1}) ||
        mkdirat(handle, fresh.constData(), 0700) != 0 || (freshHandle = openFolder(handle, fresh)) < 0)
        failure = QString("cannot write to '%1': %2").arg(folder, systemReason());
}

StagedFiles::~StagedFiles()
{
    // Old files that could not come back wait there for a later run to bring them back.
    if (!keep)
        removeFolder(folder, handle);
    closeHandle(freshHandle);
    closeHandle(handle);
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
        // Held open once it has been listed, so that all that follows is done in that folder, even should
        // another be put in its place. A folder of another user, or without an owner, is none of ours; one
        // whose owner holds its lock belongs to a live run. A run that ended while it made its folder left
        // the owner under its first name, and nothing else.
        int handle = openFolder(AT_FDCWD, QFile::encodeName(folder));
        struct stat made = {};
        const int owner =
            handle >= 0 && fstat(handle, &made) == 0 && made.st_uid == geteuid() ? openOwner(handle) : -1;
        if (owner >= 0 && flock(owner, LOCK_EX | LOCK_NB) == 0) {
            int fresh = openFolder(handle, QByteArray(newFolder + 1).chopped(1));
            Replacement replacement{folder, handle, fresh, {}};
            QString problem = strangerIn(handle);
            if (problem.isEmpty() && isPresent(Place{handle, journalName + 1})) {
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
                        removeFolder(folder, handle);
                    else
                        problem = "its files could not all be put back in their places";
                }
            }
            if (problem.isEmpty())
                removeFolder(folder, handle);
            else
                left << QString("the folder '%1', which a run that ended left, is left as it is: %2")
                            .arg(folder, problem);
            closeHandle(fresh);
        }
        if (owner >= 0)
            close(owner);
        closeHandle(handle);
    }
}

QString StagedFiles::replacement() const
{
    if (isStillAt(folder, handle) && isStillAt(folder + QString(newFolder).chopped(1), freshHandle))
        return {};
    return QString(
               "the folder '%1' in which the new files were written was replaced while the run wrote them")
        .arg(folder);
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
    // The new files were written by the folder's name: had another folder been put there meanwhile, they
    // went into that one, and the held folder, which lacks them, would have the old files removed.
    if (const QString replaced = replacement(); !replaced.isEmpty()) {
        moveFailure = replaced;
        return targets.first();
    }
    Replacement replacement{folder, handle, freshHandle, {}};
    int number = 0;
    for (const QString& target : unique) {
        const QString fresh = newFolder + 1 + QFileInfo(target).fileName();
        const bool hasOld = isPresent(target);
        const bool hasNew = isPresent(replacement.inFolder(fresh));
        if (hasOld || hasNew)
            replacement.moves.push_back({target, hasOld ? oldPrefix + QString::number(number++) : QString(),
                                         hasNew ? fresh : QString(),
                                         hasOld ? fileIdentity(target) : QString(),
                                         hasNew ? identityOf(replacement.inFolder(fresh)) : QString()});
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
        const UninterruptedReplacement uninterrupted([this] { removeFolder(folder, handle); });
        const auto settle = [&](bool isPlaced) {
            const bool isWhole = isPlaced || replacement.undo();
            keep = !isWhole;
            if (isWhole)
                removeFolder(folder, handle);
            UninterruptedReplacement::settle(outcomeOf(targets.first(), isPlaced, isWhole, folder));
        };
        const auto undo = [&](const QString& target, bool old) {
            moveFailure = systemReason();
            settle(false);
            isOld = old;
            return target;
        };
        for (const auto& [target, old, fresh, oldIdentity, freshIdentity] : replacement.moves)
            if (!old.isEmpty() && !move(placeOfPath(target), replacement.inFolder(old)))
                return undo(target, true);
        for (const auto& [target, old, fresh, oldIdentity, freshIdentity] : replacement.moves)
            if (!fresh.isEmpty() && !move(replacement.inFolder(fresh), placeOfPath(target)))
                return undo(target, false);
        settle(true);
    }
    replaced = true;
    return {};
}

QString fileIdentity(const QString& path)
{
    return identityOf(placeOfPath(path));
}

QString stoppedAfterReplacing(const QString& target)
{
    return "Warning: the run was stopped once the new '" + target + "' had replaced the old.";
}

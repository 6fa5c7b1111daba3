#pragma once

#include "host/GlobalParameters.h"

#include <QFileDevice>
#include <QStringList>

/// New files written in a hidden folder beside the ones that they replace. They take their places only once
/// all of them are whole, so that a failure leaves the old files as they were. The folder goes with the
/// object, and with it whatever a failure left there.
///
/// A process that ends in the middle of the renames leaves in the folder what is needed to make the set
/// whole again, old or new: `recover` does so, and removes the folders of processes that have ended. The
/// owner holds a lock on the folder while it lives, so that no other run takes it for a dead one.
class StagedFiles {
public:
    /// Makes the folder in that of `target`.
    explicit StagedFiles(const QString& target);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    /// Why the folder could not be made; empty when it was.
    QString problem() const { return failure; }
    /// Where to write the new form of `target`, which lies in the same folder.
    QString path(const QString& target) const;
    /// A path as long as `path` will give, for a limit that is to be checked before the folder is made.
    static QString pathOfSameLength(const QString& target);

    /// The first target that exists and that no file can take the place of; empty when there is none.
    static QString irreplaceable(const QStringList& targets);
    /// Puts each target's new form in its place, and removes those of which none was written. When one of
    /// them cannot be moved, every target is left as it was, and the result names it; `isOld` then tells
    /// whether its old file is what could not be moved. Empty when all went well, and when the run was
    /// stopped, which leaves every target as it was; `replaced` tells which. Another run that replaces files
    /// in the same folder is waited for. A forced exit of the process waits for the renames, says what they
    /// did, and removes the folder.
    QString replace(const QStringList& targets, bool& isOld, bool& replaced,
                    const GlobalParameters& run) const;
    /// Why `replace` could not move the file that it named, as the system words it.
    QString reason() const { return moveFailure; }
    /// That the folder, or its folder of new files, is no longer the one that was made, which the new files
    /// written by its name then missed; empty while both are in place.
    QString replacement() const;

    /// Makes whole again the file set `set` (the names that a replacement of one target moves, the first
    /// that target) where a process that has ended left its replacement unfinished, and removes the folders
    /// of ended processes beside it. A set of one name that is a link is also made whole where the link
    /// leads, as a page is written there. It moves only the names of the set, and only plain files of one
    /// name each, and only those that the folder's run moved. A stop ends its wait for another run's renames.
    /// Returns why it left each folder of an ended process that it could not act on as it is.
    static QStringList recover(const QStringList& set, const GlobalParameters& run);

private:
    static void recoverBeside(const QStringList& set, const GlobalParameters& run, QStringList& left);

    QString folder;
    /// The folder and its 'new', held open: what moves in or out moves through these.
    int handle = -1;
    int freshHandle = -1;
    int lock = -1;
    QString failure;
    mutable bool keep = false;
    mutable QString moveFailure;
};

/// What tells the file at `path` (not where a link leads) apart from every other of its file system, whatever
/// its name: a rename keeps it, and a file that another process makes has another. The journal of a
/// replacement records it, so that only the files that the replacement moved move back. Empty when there is
/// no file.
QString fileIdentity(const QString& path);

/// The warning of a run that was stopped once its new files had taken the places of the old ones, which a
/// stop can no longer undo.
QString stoppedAfterReplacing(const QString& target);

/// The most room that a failure tries the disk for: more would take long to write.
inline constexpr qint64 mostRoomTried = qint64(64) << 20;

/// Why a file that was left short cannot grow by `room` bytes, as the system words it: "No space left on
/// device", say. Empty when it can. The file keeps its size.
QString whyFileCannotGrow(const QString& path, qint64 room = 1 << 16);
/// Why SQLite's temporary files, where it puts them, cannot grow by `room` bytes, with that folder: "in
/// '/var/tmp': File too large", say. Empty when they can.
QString whyTemporaryFilesCannotGrow(qint64 room);
/// Why a write into this file has failed: why it cannot grow, or else the error that it has.
QString whyWriteFailed(const QFileDevice& file);

#pragma once

#include "host/GlobalParameters.h"

#include <QFileDevice>
#include <QStringList>
#include <QTemporaryDir>

/// New files written in a hidden folder beside the ones that they replace. They take their places only once
/// all of them are whole, so that a failure leaves the old files as they were. The folder goes with the
/// object, and with it whatever a failure left there.
class StagedFiles {
public:
    /// Makes the folder in that of `target`.
    explicit StagedFiles(const QString& target);

    /// Why the folder could not be made; empty when it was.
    QString problem() const;
    /// Where to write the new form of `target`, which lies in the same folder.
    QString path(const QString& target) const;
    /// A path as long as `path` will give, for a limit that is to be checked before the folder is made.
    static QString pathOfSameLength(const QString& target);

    /// The first target that exists and that no file can take the place of; empty when there is none.
    static QString irreplaceable(const QStringList& targets);
    /// Puts each target's new form in its place, and removes those of which none was written. When one of
    /// them cannot be moved, every target is left as it was, and the result names it; `isOld` then tells
    /// whether its old file is what could not be moved. Empty when all went well, and when the run was
    /// stopped, which leaves every target as it was.
    QString replace(const QStringList& targets, bool& isOld, const GlobalParameters& run) const;

private:
    QTemporaryDir folder;
};

/// Why a file that was left short cannot grow, as the system words it: "No space left on device", say.
/// Empty when it can. The file keeps its size.
QString whyFileCannotGrow(const QString& path);
/// Why a write into this file has failed: why it cannot grow, or else the error that it has.
QString whyWriteFailed(const QFileDevice& file);

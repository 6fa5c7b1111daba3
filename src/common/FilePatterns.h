#pragma once

// The files that the readers are given: a name, or a pattern over one folder.

#include <QStringList>

/// The files of the folder whose names match the pattern's last part ("*", "?" and "[...]", in any letter
/// case; hidden ones too), by name. A name that is a file as it is written is that file alone, and so is one
/// without a wildcard that is a folder or a link as written. The pattern itself when none matches, so that
/// opening it reports it.
QStringList filesMatching(const QString& pattern);

/// Why the file cannot be read, as the file system tells: "no file in 'D' matches 'N'" for a pattern that
/// matches nothing, "there is no folder 'D'" for one over a folder that is not there, "it is a folder", or
/// the system's reason, such as "No such file or directory". Empty when it can be opened.
QString whyUnreadable(const QString& path);

/// "it is no plain file" for a pipe, a socket or a device (also where a link leads), whose opening for
/// reading would wait for a writer, or whose bytes would never end; empty for a plain file, a folder, and for
/// nothing.
QString whyNoPlainFile(const QString& path);

/// What a file given to a reader of another kind is: "it is empty", "it is an SQLite database", "it is part
/// of a shapefile"; empty when it is none of these, or cannot be read.
QString kindOfFile(const QString& path);

/// "; there is 'D/A.SHX', but letter case counts" for a missing file of which there is one under that name in
/// other letters; else empty.
QString otherCaseOf(const QString& path);

/// Why a file cannot be created or written there: "it is a folder", "there is no folder 'D'" (and why none
/// can be made there), "the folder 'D' cannot be written". Empty when nothing stands in the way.
QString whyUnwritable(const QString& path);

/// " It is a folder." after a message's last sentence; nothing for no reason.
QString reasonOf(const QString& problem);

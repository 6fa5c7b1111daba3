#pragma once

// Programs are started directly, with a list of arguments: no shell ever sees them.

#include <QCoreApplication>
#include <QStringList>

enum class OutsideProgram { SpatialiteGui, ShapeViewer, SqliteExplorer, Curl, Unzip, TaskList, TaskKill };

/// The program's path: at its place near the application, with or without ".exe", else under its usual
/// name on the PATH. Empty when it is not installed.
QString findProgram(OutsideProgram program,
                    const QString& applicationDir = QCoreApplication::applicationDirPath());
bool programExists(OutsideProgram program);

// Each returns false when the program could not be started.
bool startDetached(OutsideProgram program, const QStringList& arguments = {});
bool startDetached(const QString& path, const QStringList& arguments = {});

struct ProgramLimits {
    int millisecondsToStart = 30000;
    int millisecondsToFinish = 30000;
};

struct ProgramEnd {
    bool started = false;
    /// Negative when it did not start, crashed, or was killed for taking too long.
    int exitCode = -1;
    QByteArray output;

    bool succeeded() const { return exitCode == 0; }
};

/// Runs a program to its end, without input. An empty `directory` is the current one.
ProgramEnd runToEnd(OutsideProgram program, const QStringList& arguments, const QString& directory = {},
                    ProgramLimits limits = {});

// Each hands its argument to the desktop's handler. False for an empty one, and when there is no handler.
bool openWebAddress(const QString& address);
bool openWithDesktop(const QString& file);

#pragma once

#include <QStringList>

#include <vector>

struct ProgramResult {
    int exitCode; ///< negative when it did not start, crashed or hung
    QString out;
    QString err;
};

/// Runs a program to its end.
ProgramResult runProgram(const QString& program, const QStringList& arguments);

/// The quorvela-host of this build.
QString hostProgram();
ProgramResult runHost(const QStringList& arguments);

/// Runs the host on a terminal of its own; `err` holds all that it wrote there, in the terminal's line
/// endings.
ProgramResult runHostOnTerminal(const QStringList& arguments);
/// The program run with a terminal as its standard input, output and error; what it wrote there is `err`.
ProgramResult runOnTerminal(const QString& program, const QStringList& arguments);

/// Runs the host as on a disk that is full once a file holds `kibibytes`: a write beyond that fails.
ProgramResult runHostOnFullDisk(const QStringList& arguments, int kibibytes);
/// Runs the graph, printing the rows that leave the action `printed`, and sends the signal once `rows` of
/// them have come, and again after `againAfterMilliseconds` unless that is negative. The exit code is -1 when
/// the signal killed the host.
ProgramResult interruptHost(const QString& graph, const QString& printed, int rows, int signal,
                            int againAfterMilliseconds = -1);

/// Runs the host, watches the folder for the inotify events of `mask`, and at the `nth` of them, after
/// `delayMicroseconds`, sends it each of `signalNumbers` in turn. The exit code is -1 when a signal killed
/// it.
ProgramResult signalHostAtEvent(const QStringList& arguments, const QString& folder, unsigned mask, int nth,
                                const std::vector<int>& signalNumbers, int delayMicroseconds = 0);

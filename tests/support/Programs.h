#pragma once

#include <QStringList>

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

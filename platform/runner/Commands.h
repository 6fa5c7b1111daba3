#pragma once

#include "Arguments.h"

class Graph;
class Palette;
class QDir;

enum ExitStatus { ExitDone = 0, ExitFailed = 1, ExitBadInput = 2 };

/// Writes the message to standard error and returns the status.
ExitStatus leave(ExitStatus status, const QString& message);

ExitStatus helpCommand();
ExitStatus listCommand(const Palette& palette);
ExitStatus saveCommand(Graph& graph);
ExitStatus runCommand(Graph& graph, const Arguments& arguments);
/// Relative paths among the arguments start at `startDir`.
ExitStatus editCommand(Graph& graph, const Arguments& arguments, const QDir& startDir);

#pragma once

// Both ask the tools tasklist and taskkill where those exist. Elsewhere they see the user's own processes
// whose program, or script, has exactly that file name.

#include <QString>

bool isProcessRunning(const QString& imageName);

/// Kills the processes of that name and all that they have started. Their end is not awaited.
void endProcesses(const QString& imageName);

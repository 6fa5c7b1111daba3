/*
 * Writes log messages and a progress line, redrawn in place, to standard error. One mutex guards
 * both, so that a message first clears the line.
 */
#include "Terminal.h"

#include "host/ActionItem.h"
#include "host/StandardErrorToLog.h"

#include <unistd.h>
#include <utility>

bool Terminal::isInteractive()
{
    return isatty(STDERR_FILENO);
}

void Terminal::logFrom(const ActionItem* speaker, int level, const QString& text)
{
    if (level > LogWarning && !verbose)
        return;
    const std::lock_guard lock(mutex);
    eraseProgressLine();
    // A message that names its action already, as a refusal of its settings does, is not named twice.
    const QString label = speaker ? speaker->label() + ": " : QString();
    const QString prefix = text.contains(label) ? QString() : label;
    const QByteArray line = (prefix + text.trimmed()).toUtf8() + '\n';
    writeStandardError(line);
}

void Terminal::showProgress(const Progress& progress)
{
    // The ending clears what a longer text left behind; without a line feed, the next text
    // overwrites this one.
    const QByteArray line = '\r' + progress.text().toUtf8() + "\033[K";
    const std::lock_guard lock(mutex);
    writeStandardError(line);
    showsProgress = true;
}

void Terminal::eraseProgress()
{
    const std::lock_guard lock(mutex);
    eraseProgressLine();
}

// The caller holds `mutex`, which a thread must not lock twice.
void Terminal::eraseProgressLine()
{
    if (std::exchange(showsProgress, false))
        writeStandardError("\r\033[K");
}

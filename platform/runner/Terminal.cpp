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
    eraseProgress();
    // A message that names its action already, as a refusal of its settings does, is not named twice.
    const QString label = speaker ? speaker->label() + ": " : QString();
    const QString prefix = text.contains(label) ? QString() : label;
    const QByteArray line = (prefix + text.trimmed()).toUtf8() + '\n';
    writeStandardError(line);
}

void Terminal::showProgress(const Progress& progress)
{
    writeStandardError('\r' + progress.text().toUtf8() + "\033[K");
    showsProgress = true;
}

void Terminal::eraseProgress()
{
    if (std::exchange(showsProgress, false))
        writeStandardError("\r\033[K");
}

#include "Terminal.h"

#include "host/ActionItem.h"

#include <cstdio>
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
    std::fwrite(line.constData(), 1, line.size(), stderr);
}

void Terminal::showProgress(const Progress& progress)
{
    const QByteArray line = progress.text().toUtf8();
    const std::lock_guard lock(mutex);
    std::fprintf(stderr, "\r%s\033[K", line.constData());
    showsProgress = true;
}

void Terminal::eraseProgress()
{
    const std::lock_guard lock(mutex);
    eraseProgressLine();
}

void Terminal::eraseProgressLine()
{
    if (std::exchange(showsProgress, false))
        std::fputs("\r\033[K", stderr);
}

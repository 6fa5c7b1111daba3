#include "host/MainUI.h"

#include "host/ActionItem.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::recursive_mutex frontendMutex;
Frontend* frontend = nullptr;

} // namespace

Frontend::Frontend()
{
    const std::lock_guard lock(frontendMutex);
    previous = std::exchange(frontend, this);
}

Frontend::~Frontend()
{
    const std::lock_guard lock(frontendMutex);
    Frontend** link = &frontend;
    while (*link != this)
        link = &(*link)->previous;
    *link = previous;
}

void MainUI::addLog(int level, const QString& text)
{
    const std::lock_guard lock(frontendMutex);
    if (frontend)
        frontend->log(level, text);
    else if (level <= LogWarning)
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

bool MainUI::LoggingInsert(int level, const ActionItem* action, const QString& text)
{
    const std::lock_guard lock(frontendMutex);
    addLog(level, action->label() + ": " + text);
    return frontend && frontend->refusesStatus(text);
}

void MainUI::documentWasModified()
{
    if (frontend)
        frontend->documentWasModified();
}

void MainUI::invalidate()
{
    if (frontend)
        frontend->invalidate();
}

int MainUI::pixelSize()
{
    return QFontInfo(QGuiApplication::font()).pixelSize();
}

quint64 MainUI::getNearUniqueRandomID()
{
    return QRandomGenerator::global()->generate64();
}

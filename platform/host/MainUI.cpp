#include "host/MainUI.h"

#include "host/ActionItem.h"
#include "host/Secrets.h"
#include "host/StandardErrorToLog.h"

#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSaveFile>

#include <mutex>
#include <utility>

namespace {

std::recursive_mutex frontendMutex;
Frontend* frontend = nullptr;

bool copyFile(const QString& from, const QString& to)
{
    constexpr int blockSize = 1 << 20;
    QFile source(from);
    QSaveFile copy(to);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd())
        if (copy.write(source.read(blockSize)) <= 0)
            return false;
    return copy.commit();
}

void deliver(const ActionItem* speaker, int level, const QString& text)
{
    const std::lock_guard lock(frontendMutex);
    if (frontend)
        frontend->logFrom(speaker, level, text);
    else if (level <= LogWarning)
        writeStandardError(text.toUtf8() + '\n');
}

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
    deliver(SpeakingAction::current(), level, withKeptSecretsMasked(text));
}

bool MainUI::LoggingInsert(int level, const ActionItem* action, const QString& text)
{
    const QString entry = withKeptSecretsMasked(text);
    const std::lock_guard lock(frontendMutex);
    deliver(nullptr, level, action->label() + ": " + entry);
    return frontend && frontend->refusesStatus(entry);
}

void MainUI::documentWasModified()
{
    if (frontend)
        frontend->documentWasModified();
}

void MainUI::propertiesChanged()
{
    if (frontend)
        frontend->propertiesChanged();
}

void MainUI::invalidate()
{
    if (frontend)
        frontend->invalidate();
}

Graph* MainUI::editedGraph()
{
    return frontend ? frontend->editedGraph() : nullptr;
}

QWidget* MainUI::window()
{
    return frontend ? frontend->mainWindow() : nullptr;
}

int MainUI::pixelSize()
{
    return QFontInfo(QGuiApplication::font()).pixelSize();
}

quint64 MainUI::getNearUniqueRandomID()
{
    return QRandomGenerator::global()->generate64();
}

QString stringFromStringList(const QStringList& list, int limit)
{
    const QString text = list.join(", ");
    return text.size() <= limit ? text : text.left(std::max(limit - 3, 0)) + "...";
}

void copyForWeb(const QString& path)
{
    const QString title = "Save a Copy";
    const QString copy = QFileDialog::getSaveFileName(MainUI::window(), title, QFileInfo(path).fileName());
    if (!copy.isEmpty() && !copyFile(path, copy))
        QMessageBox::critical(MainUI::window(), title, QString("Cannot copy '%1' to '%2'.").arg(path, copy));
}

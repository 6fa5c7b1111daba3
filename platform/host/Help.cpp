#include "host/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

void openHelp(const QString&, const QString&)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/../../docs"));
}

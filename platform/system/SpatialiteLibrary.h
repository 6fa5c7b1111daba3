#pragma once

#include <QCoreApplication>
#include <QStringList>

/// Where the SpatiaLite library lies once it is installed with the application.
QString spatialiteLibraryPath(const QString& applicationDir = QCoreApplication::applicationDirPath());

/// What to hand to the dynamic loader, in turn: that file if it exists, then the system's own library.
QStringList spatialiteLibraryCandidates();

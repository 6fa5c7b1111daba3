#pragma once

// The files that saveShapeGIS makes of its work database. A true result means that the run has failed.

#include "gis/GisAction.h"

inline constexpr char defaultWorkTable[] = "tmp_poly";

/// A shapefile's path without its suffix: the name up to its last dot, if it has one.
QString baseOf(const QString& path);

/// The files that a shapefile's new ones replace or remove: the one that was named, and the parts of the old.
QStringList shapefileTargets(const QString& path);

/// Refuses what would only be noticed after the old files are gone.
bool checkShapefileSettings(GisAction& action, const QString& path, const QString& charset);
/// `replaced` tells whether the new files have taken the places of the old ones.
bool exportShapefile(GisAction& action, sqlite3* database, const QString& path, const QString& charset,
                     bool& replaced);

/// Renames a work table whose name SpatiaLite cannot handle, and returns the name that it has now.
QString makeNamePlain(sqlite3* database, const QString& table);
/// `table` is the name from before `makeNamePlain`; `shownName` is what the messages call the file.
bool exportGeoPackage(GisAction& action, sqlite3* database, const QString& table, const QString& path,
                      const QString& shownName, bool& replaced);

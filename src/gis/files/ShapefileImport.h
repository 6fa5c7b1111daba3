#pragma once

#include "common/SqliteHandles.h"

inline constexpr char shapeTable[] = "shapetable";

/// Loads a shapefile, given without its suffix, into `shapeTable`. The geometries are flat, and free to be
/// replaced by those of another SRID. Returns why that cannot be done; `warnings` get what changed in the
/// values.
QString importShapefile(sqlite3* database, const QString& base, const QString& charset, int srid,
                        QStringList& warnings);

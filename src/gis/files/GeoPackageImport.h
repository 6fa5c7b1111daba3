#pragma once

#include "common/SqliteHandles.h"

inline constexpr char featureTable[] = "features";

/// Copies the rows of a query on a GeoPackage into `featureTable`, laid out as SpatiaLite's conversion does:
/// the geometry comes last. Returns why that cannot be done.
///
/// That conversion itself is not used. It refuses files that GDAL writes, copies every table, and overruns
/// its buffers on a damaged geometry in any of them.
QString importFeatures(sqlite3* database, sqlite3_stmt* features, const QString& geometryColumn);

/// Whether the counts and the kinds of a GeoPackage geometry, also of one flagged empty, are those that
/// SpatiaLite's parser can read: it goes by the counts, beyond the end of the bytes.
bool isSoundGeoPackageGeometry(const void* bytes, int size);

#pragma once

struct sqlite3;

/// Renumbers the rows of the work table "tmp_poly" so that geometries that are close follow one another.
/// SpatiaLite's MBR cache keeps a box around each run of rows, which only spares a search any work when the
/// runs are compact. Returns the number of rows that have a geometry, or -1 on a failure.
int putInSpatialOrder(sqlite3* database);

#pragma once

// Which geometries the geometry library can compute on. Its arithmetic squares and multiplies coordinates:
// beyond about 1e150 that overflows, and some operations then never return or crash; below 1e-150 the
// products vanish, and lengths and areas come out as zero. Such a geometry is one that cannot be computed.

#include <cstddef>
#include <string_view>

struct sqlite3;

/// 0, or a size from 1e-150 to 1e150 that leaves room for a distance of `margin` about it.
bool coordinateInReach(double value, double margin = 0);

enum class BlobCheck {
    InReach,
    OutOfReach, ///< a coordinate of the blob, or of its bounding rectangle
    /// Laid out as a SpatiaLite blob, but with a class or counts that its bytes do not hold. SpatiaLite's
    /// reader goes by the counts, beyond the end of the blob, and may crash or never return.
    Malformed,
};

/// What is no SpatiaLite blob at all is in reach, for SpatiaLite to judge: it reads no further. A GeoPackage
/// geometry, which SpatiaLite's functions of bounding rectangles read by its counts, is malformed when those
/// counts or its kinds are not what its bytes hold.
BlobCheck checkBlob(const unsigned char* blob, std::size_t size, double margin = 0);
/// Malformed, whatever its coordinates.
bool isMalformedBlob(const unsigned char* blob, std::size_t size);
/// No coordinate out of reach. A malformed blob is in reach.
bool blobInReach(const unsigned char* blob, std::size_t size, double margin = 0);

/// Whether a blob that SpatiaLite can read has a vertex whose y, its latitude, lies beyond ±90. The measures
/// on the ellipsoid of such a geometry come out wrong, or never return.
bool hasLatitudeBeyondPoles(const unsigned char* blob, std::size_t size);

/// Every number of a WKT text in reach. What is no number is for the WKT reader to judge.
bool wktInReach(std::string_view text, double margin = 0);

/// Gives the database the SQL function GeometryInReach(g): g itself, or NULL when a coordinate of the blob g
/// is out of reach. Returns SQLite's result code.
int registerReachFunction(sqlite3* database);
/// Gives the database the SQL function LatitudesInRange(g, measured): g itself, or NULL, with `*beyond` set,
/// when `measured` is true and g has a latitude beyond ±90. Returns SQLite's result code.
int registerLatitudeFunction(sqlite3* database, bool* beyond);

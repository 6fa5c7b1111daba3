#pragma once

// Geometries on their way from text cells into SpatiaLite statements, and back.

#include "common/Cells.h"

#include <sqlite3.h>

#include <vector>

/// How a text cell holds a geometry. Graphs store the number.
enum GeometryFormat {
    PointFormat = 0,     ///< "latitude longitude"; binds x, y
    RectangleFormat = 1, ///< two such corners; binds x1, y1, x2, y2
    WktFormat = 2,
    HexFormat = 3,    ///< of a SpatiaLite blob
    Base64Format = 4, ///< of a SpatiaLite blob
};

constexpr bool isGeometryFormat(int format)
{
    return format >= PointFormat && format <= Base64Format;
}

constexpr bool isBlobFormat(int format)
{
    return format == HexFormat || format == Base64Format;
}

/// The number of parameters that a cell of this format binds.
constexpr int parameterCount(int format)
{
    return format == PointFormat ? 2 : format == RectangleFormat ? 4 : 1;
}

inline constexpr char malformedPoint[] =
    "Error format in GPS coordinate: the expected format is 2 numbers separated with a space or a semicolon.";
inline constexpr char malformedRectangle[] =
    "Error format in GIS rectangle: the expected format is 4 numbers separated with a space or a semicolon.";

/// What a warning says of a cell of this format that cannot be read.
const char* malformedGeometry(int format);

/// "?001" for 1.
QString sqlParameter(int index);

/// The SQL that makes a geometry of the parameters that a cell binds, such as "MakePoint(?001,?002,4326)".
/// The SRID is a checked integer, or empty for none. A blob is the parameter itself, and keeps its SRID.
QString geometrySql(int format, int firstParameter, const QString& srid = {});
/// The same, with WKT turned into its multi form.
QString multiGeometrySql(int format, int firstParameter, const QString& srid = {});

/// The blob that was decoded last, or the WKT as UTF-8. A statement that it is bound to reads it from here,
/// so it must not be bound to another geometry while that statement still needs it.
struct GeometryBuffer {
    bool fatal = false; ///< a bind met an unknown format, and has logged it
    /// The last geometry bound had a coordinate out of reach (see GeometryReach.h), and was bound as NULL.
    bool outOfReach = false;
    /// So has the one that the buffer holds, which a point bound since leaves as it is.
    bool heldOutOfReach = false;
    /// The blob that it holds is malformed (see GeometryReach.h), and is bound as NULL: SpatiaLite cannot
    /// read it, and its reader would not stop at its end.
    bool heldMalformed = false;
    /// Room that the coordinates must leave, as for the distance of a buffer.
    double margin = 0;
    int size = 0;
    std::vector<unsigned char> data;
};

/// Binds a copy of a cell's geometry, from the parameter `first` on. Returns true, with nothing bound, on a
/// failure: then `error` says what is wrong with the cell, unless the buffer's `fatal` is set. A geometry
/// that cannot be computed binds NULL, which the statement treats as one that SpatiaLite cannot read.
bool bindGeometry(GeometryBuffer& buffer, int format, sqlite3_stmt* statement, Cell cell, int first,
                  const char** error);
/// The same, but a blob format binds what the buffer holds without looking at the cell.
bool rebindGeometry(GeometryBuffer& buffer, int format, sqlite3_stmt* statement, Cell cell, int first,
                    const char** error);

/// Returns the number of bytes written, or -1 for a malformed text. Needs room for units / 4 * 3 + 10.
int decodeBase64Utf16(const void* text, unsigned char* bytes, int units);

// A column of a statement's current row as a cell; a missing one for NULL.
Cell columnToBase64Cell(RowBuffer& buffer, sqlite3_stmt* statement, int column);
Cell columnToHexCell(RowBuffer& buffer, sqlite3_stmt* statement, int column);
Cell columnToDoubleCell(RowBuffer& buffer, sqlite3_stmt* statement, int column);
/// For WKT and the other texts that SpatiaLite makes.
Cell columnToAsciiCell(RowBuffer& buffer, sqlite3_stmt* statement, int column);

/// "latitude longitude", each as "%.16g" prints it.
Cell makePointCell(RowBuffer& buffer, double x, double y);
/// The point whose x and y are the columns 0 and 1; a missing cell when one is NULL.
Cell columnsToPointCell(RowBuffer& buffer, sqlite3_stmt* statement);
/// The point of a column that holds a SpatiaLite point, which spares the statement ST_X and ST_Y; a missing
/// cell for NULL or any other geometry, as they give.
Cell columnToPointCell(RowBuffer& buffer, sqlite3_stmt* statement, int column);

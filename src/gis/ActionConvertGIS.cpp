/*
 * Converts a geometry column by running a SpatiaLite expression that setUp picks from the source
 * and target formats. Text and blob targets give one result per row, which readResults turns into
 * a cell. For points, computeResults takes a MULTIPOINT blob apart itself: it writes the first
 * point, and nextPointStep sends out the others before rowStep reads another input row. The points
 * member carries the place in the blob from step to step. When both formats are equal no statement
 * exists, and the cell is passed on as it is.
 */
#include "gis/ActionConvertGIS.h"

#include <QtEndian>

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "ConvertGIS",
    .create = makeAction<ActionConvertGIS>,
    .toolTip = "Convert between GIS geometry formats",
    .helpPage = "5_10_16_convert_gis",
    .icon = "convertGIS.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "coordinate", "rectangle", "mbr", "dissolve",
                 "convert"},
};

// SpatiaLite writes a MULTIPOINT, little-endian, as a header, the number of points, the points and an end
// mark. A point is a mark, a type, x, y, and z and m if it has them.
constexpr int countOffset = 43;
constexpr int pointsOffset = countOffset + 4;
// The mark takes 1 byte and the type 4, so x starts at byte 5 of a point and y at byte 13.
constexpr int xOffset = 5;
constexpr int yOffset = xOffset + 8;

double coordinateAt(const unsigned char* bytes)
{
    // The bytes are read as an integer first, which copes with any alignment and with the host's
    // byte order, and then taken as a double.
    return std::bit_cast<double>(qFromLittleEndian<quint64>(bytes));
}

} // namespace

// A missing blob has size 0 and so leaves no points.
ActionConvertGIS::Points::Points(const void* blob, int size)
{
    if (size <= pointsOffset)
        return;
    const auto* bytes = static_cast<const unsigned char*>(blob);
    next = bytes + pointsOffset;
    left = qFromLittleEndian<qint32>(bytes + countOffset);
    // The stride follows from the size, so that points with z or m work too. Three plain points
    // take 47 + 3 * 21 + 1 = 111 bytes, which gives (111 - 48) / 3 = 21. A count of 0 must not
    // become the divisor.
    stride = (size - pointsOffset - 1) / std::max(left, 1);
}

ActionConvertGIS::ActionConvertGIS(const XMLNode& node, GlobalParameters* parameters)
    : GisRowOperator(catalogueEntry, "ConvertGIS", node, parameters)
{
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("geometryFormatDest", geometryFormatDest, PointFormat);
    attributes.add("SRID", SRID, wgs84Srid);
    attributes.add("debug", debug, false);
    attributes.add("force2D", force2D, true);
}

bool ActionConvertGIS::setUp(const OneRow&)
{
    if (geometryFormat == geometryFormatDest)
        return false;
    const QString geometry = geometrySql(geometryFormat, 1);
    switch (geometryFormatDest) {
    case PointFormat:
        return prepareToPoints();
    case RectangleFormat:
        if (geometryFormat == PointFormat)
            return fail(
                "Unsupported conversion: cannot convert from a Point-Geometry to a Rectangle-Geometry");
        return prepareStatement("select ST_AsText(Envelope(" + geometry + "))");
    case WktFormat:
        // A blob can go to AsWKT as it is bound. That function writes x and y only, which is what
        // force2D asks for.
        if (force2D && isBlobFormat(geometryFormat))
            return prepareStatement("select AsWKT(?001)");
        return prepareStatement("select ST_AsText(" + geometry + ')');
    case HexFormat:
    case Base64Format:
        return prepareToBlob();
    default:
        return failOnFormat(geometryFormatDest, everyFormat, "Unsupported GIS conversion",
                            "geometryFormatDest");
    }
}

bool ActionConvertGIS::prepareToPoints()
{
    if (!isGeometryFormat(geometryFormat))
        return failOnFormat(geometryFormat);
    // The second column tells a geometry that SpatiaLite cannot read from one without points.
    const QString geometry = geometrySql(geometryFormat, 1);
    return logAndPrepareStatement("select CastToMulti(ST_DissolvePoints(" + geometry + ")), GeometryType(" +
                                  geometry + ") IS NULL");
}

bool ActionConvertGIS::prepareToBlob()
{
    QString srid;
    // The SRID setting is read only for formats other than blobs; for a blob, srid stays empty.
    if (!isBlobFormat(geometryFormat) && checkInteger(srid, "SRID", expandString(SRID)))
        return true;
    return prepareStatement("select " + multiGeometrySql(geometryFormat, 1, srid));
}

// True sends the row on, with or without a geometry. False drops it, which happens when a readable
// geometry has no points.
bool ActionConvertGIS::computeResults(const OneRow& input, Cell* results)
{
    if (geometryFormat == geometryFormatDest) {
        results[0] = input.cell(run->geometryIndex);
        return true;
    }
    if (geometryFormatDest != PointFormat)
        return GisRowOperator::computeResults(input, results);

    sqlite3_stmt* statement = run->statement.get();
    if (bindRowGeometry(input) || sqlite3_step(statement) != SQLITE_ROW)
        return true;
    // Such a row goes on with a missing geometry, like one whose cell is malformed.
    if (sqlite3_column_int(statement, 1)) {
        run->binder.reportUnreadable(geometryFormat, run->rowIndex, input.cell(run->geometryIndex));
        return true;
    }
    const void* blob = sqlite3_column_blob(statement, 0);
    // The points are not copied: they stay in SQLite's memory, which is valid until the statement
    // is stepped or reset. No step may touch the statement before the last point is out.
    points = {blob, sqlite3_column_bytes(statement, 0)};
    if (points.left == 0)
        return false;
    writeNextPoint();
    return true;
}

void ActionConvertGIS::readResults(Cell* results)
{
    const auto toCell = geometryFormatDest == HexFormat      ? columnToHexCell
                        : geometryFormatDest == Base64Format ? columnToBase64Cell
                                                             : columnToAsciiCell;
    results[0] = toCell(run->cells, run->statement.get(), 0);
}

// Writes just the geometry cell of the output row; the other cells stay, so the points of one
// input row share them. For three points, computeResults calls this once and nextPointStep twice,
// and the last call brings rowStep back.
void ActionConvertGIS::writeNextPoint()
{
    run->cells.reset();
    output().getAllColForWrite()[run->geometryIndex] =
        makePointCell(run->cells, coordinateAt(points.next + xOffset), coordinateAt(points.next + yOffset));
    points.next += points.stride;
    if (--points.left > 0)
        setStep<&ActionConvertGIS::nextPointStep>();
    else
        setStep<&ActionConvertGIS::rowStep>();
}

int ActionConvertGIS::nextPointStep()
{
    writeNextPoint();
    setRowReadyForOutput(0);
    return 0;
}

#include "gis/ActionReprojectGIS.h"

#include <QtEndian>

#include <cmath>

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "reprojectGIS",
    .create = makeAction<ActionReprojectGIS>,
    .toolTip = "Reproject GIS geometries",
    .helpPage = "5_10_10_reproject_gis",
    .icon = "reprojectGIS.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "coordinate", "reproject"},
};

/// By the bounding box in a blob's header, whose four numbers follow two marks and the SRID.
bool isFiniteGeometry(sqlite3_stmt* statement)
{
    constexpr int boxOffset = 6, boxEnd = boxOffset + 4 * sizeof(double);
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
    if (sqlite3_column_bytes(statement, 0) < boxEnd)
        return true;
    for (int at = boxOffset; at < boxEnd; at += sizeof(double))
        if (!std::isfinite(qFromLittleEndian<double>(blob + at)))
            return false;
    return true;
}

bool isFinitePoint(sqlite3_stmt* statement)
{
    return std::isfinite(sqlite3_column_double(statement, 0)) &&
           std::isfinite(sqlite3_column_double(statement, 1));
}

} // namespace

ActionReprojectGIS::ActionReprojectGIS(const XMLNode& node, GlobalParameters* parameters)
    : GisRowOperator(catalogueEntry, "ReprojectGIS", node, parameters)
{
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("setOrigin", setOrigin, false);
    attributes.add("SRIDOriginal", SRIDOriginal, wgs84Srid);
    attributes.add("SRIDDestination", SRIDDestination, wgs84Srid);
    attributes.add("newCol", newCol, false);
    attributes.add("colName", colName, "ReprojectedGeometry");
    attributes.add("debug", debug, false);
}

bool ActionReprojectGIS::setUp(const OneRow&)
{
    if (newCol)
        addResultColumn(colName);
    const bool usesOrigin = setOrigin || !isBlobFormat(geometryFormat);
    QString origin, destination;
    if ((usesOrigin && checkInteger(origin, "SRIDOriginal", expandString(SRIDOriginal))) ||
        checkInteger(destination, "SRIDDestination", expandString(SRIDDestination)))
        return true;
    if (!isGeometryFormat(geometryFormat))
        return failOnFormat(geometryFormat, everyFormat, "Error SQLite: " + sqliteErrorText(SQLITE_ERROR));
    unknownSrid =
        !isKnownSrid(destination, "SRIDDestination") || (usesOrigin && !isKnownSrid(origin, "SRIDOriginal"));
    // A blob's own SRID is looked up as its rows come.
    if (!usesOrigin && checkSrids("it is missing, as is every geometry of that SRID"))
        return true;
    return logAndPrepareStatement(statementText(origin, destination));
}

bool ActionReprojectGIS::isKnownSrid(const QString& srid, const char* setting)
{
    // SpatiaLite's transform looks the system up there, and prints its complaint for each row. Its rows -1
    // and 0 stand for an undefined system, from or to which it projects nothing.
    if (selectInteger(run->database.get(),
                      "SELECT count(*) FROM spatial_ref_sys WHERE srid > 0 AND srid = " + srid) > 0)
        return true;
    hasWarning = true;
    MainUI::addLog(LogWarning,
                   QString("%1: %2='%3' is no SRID that SpatiaLite knows: every geometry is missing")
                       .arg(logLabel, setting, srid));
    return false;
}

bool ActionReprojectGIS::computeResults(const OneRow& input, Cell* results)
{
    // The geometry is bound all the same, for the warnings about a cell that cannot be read.
    if (unknownSrid)
        bindRowGeometry(input);
    else
        GisRowOperator::computeResults(input, results);
    return true;
}

QString ActionReprojectGIS::statementText(const QString& origin, const QString& destination) const
{
    const bool isBlob = isBlobFormat(geometryFormat);
    const QString sql =
        QString("select transform(%1,%2) as pp from (select %3 as gg)")
            .arg(!isBlob     ? "gg"
                 : setOrigin ? "SetSRID(gg," + origin + ')'
                             : "KnownSrid(gg,false)",
                 destination, isBlob ? "(?001)" : multiGeometrySql(geometryFormat, 1, origin));
    return geometryFormat == PointFormat ? "select ST_X(pp), ST_Y(pp) from (" + sql + ')' : sql;
}

void ActionReprojectGIS::readResults(Cell* results)
{
    // What lies outside the domain of a projection comes out infinite: that is no result.
    sqlite3_stmt* statement = run->statement.get();
    if (geometryFormat != PointFormat) {
        if (isFiniteGeometry(statement))
            GisRowOperator::readResults(results);
    } else if (isFinitePoint(statement)) {
        results[0] = columnsToPointCell(run->cells, statement);
    }
}

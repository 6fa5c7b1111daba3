#include "gis/ActionReprojectGIS.h"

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
        return fail("Error SQLite: " + sqliteErrorText(SQLITE_ERROR));
    return logAndPrepareStatement(statementText(origin, destination));
}

QString ActionReprojectGIS::statementText(const QString& origin, const QString& destination) const
{
    const bool isBlob = isBlobFormat(geometryFormat);
    const QString sql = QString("select transform(%1,%2) as pp from (select %3 as gg)")
                            .arg(isBlob && setOrigin ? "SetSRID(gg," + origin + ')' : "gg", destination,
                                 isBlob ? "(?001)" : multiGeometrySql(geometryFormat, 1, origin));
    return geometryFormat == PointFormat ? "select ST_X(pp), ST_Y(pp) from (" + sql + ')' : sql;
}

void ActionReprojectGIS::readResults(Cell* results)
{
    if (geometryFormat == PointFormat)
        results[0] = columnsToPointCell(run->cells, run->statement.get());
    else
        GisRowOperator::readResults(results);
}

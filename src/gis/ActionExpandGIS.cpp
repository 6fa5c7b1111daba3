#include "gis/ActionExpandGIS.h"

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "ExpandGIS",
    .create = makeAction<ActionExpandGIS>,
    .toolTip = "Expand/Contract GIS geometries",
    .helpPage = "5_10_15_expand_gis",
    .icon = "expandGIS.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "coordinate", "Expand", "Contract", "Buffer",
                 "ST_Buffer"},
};

} // namespace

ActionExpandGIS::ActionExpandGIS(const XMLNode& node, GlobalParameters* parameters)
    : GisRowOperator(catalogueEntry, "ExpandGIS", node, parameters)
{
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("distance", distance, "1");
    attributes.add("quadrantsegments", quadrantsegments, "5");
    attributes.add("debug", debug, false);
}

bool ActionExpandGIS::setUp(const OneRow&)
{
    if (!isGeometryFormat(geometryFormat))
        return failOnFormat();
    QString number, segments;
    if (checkDecimal(number, "distance", expandString(distance)) ||
        checkInteger(segments, "quadrantsegments", expandString(quadrantsegments)))
        return true;
    QString arguments = number;
    if (segments != "30") // SpatiaLite's own default
        arguments += ',' + segments;
    // GEOS crashes on buffers whose coordinates overflow in its arithmetic; those are missing instead.
    return logAndPrepareStatement(
        "select CastToMulti(ST_Buffer(g," + arguments + ")) from (select " +
        geometrySql(geometryFormat, 1, wgs84Srid) +
        " as g) where max(abs(MbrMinX(g)),abs(MbrMaxX(g)),abs(MbrMinY(g)),abs(MbrMaxY(g)))+abs(" + number +
        ")<=1e150");
}

/*
 * Prepares a SpatiaLite buffer query from the distance and segment settings, once per run. The
 * base class's row handling then applies it to the geometries, so setUp is the only step defined
 * here.
 */
#include "gis/ActionExpandGIS.h"

#include <cmath>
#include <cstdlib>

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
        return failOnFormat(geometryFormat);
    QString number, segments;
    // Both settings become part of the SQL text, not bound values, so they must first pass as
    // numbers. Either failure ends the set-up.
    if (checkDecimal(number, "distance", expandString(distance)) ||
        checkInteger(segments, "quadrantsegments", expandString(quadrantsegments)))
        return true;
    // The buffer's coordinates must stay in reach too: those of a larger one are missing.
    run->binder.allowFor(std::abs(std::strtod(number.toLatin1().constData(), nullptr)));
    // A distance of 1 with 5 segments gives the arguments 1,5, and with 30 segments just 1. The
    // sign stays in the SQL, where it decides between growing and shrinking, while the binder's
    // allowance takes the absolute value.
    QString arguments = number;
    if (segments != "30") // SpatiaLite's own default
        arguments += ',' + segments;
    return logAndPrepareStatement("select CastToMulti(ST_Buffer(" +
                                  geometrySql(geometryFormat, 1, wgs84Srid) + ',' + arguments + "))");
}

#include "gis/ActionSimplifyGIS.h"

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "SimplifyGIS",
    .create = makeAction<ActionSimplifyGIS>,
    .toolTip = "Simplify GIS geometries",
    .helpPage = "5_10_12_simplify_gis",
    .icon = "simplifyGIS.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "coordinate", "simplify"},
};

} // namespace

ActionSimplifyGIS::ActionSimplifyGIS(const XMLNode& node, GlobalParameters* parameters)
    : GisRowOperator(catalogueEntry, "SimplifyGIS", node, parameters)
{
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("tolerance", tolerance, "0.03");
    attributes.add("preserveTopology", preserveTopology, false);
    attributes.add("debug", debug, false);
}

bool ActionSimplifyGIS::setUp(const OneRow&)
{
    if (geometryFormat != WktFormat && !isBlobFormat(geometryFormat))
        return failOnFormat(geometryFormat, {WktFormat, HexFormat, Base64Format});
    QString number;
    if (checkDecimal(number, "tolerance", expandString(tolerance)))
        return true;
    return logAndPrepareStatement(QString("select CastToMulti(%1(%2,%3))")
                                      .arg(preserveTopology ? "ST_SimplifyPreserveTopology" : "ST_Simplify",
                                           geometrySql(geometryFormat, 1, wgs84Srid), number));
}

#include "gis/ActionShapeInfo.h"

#include "gis/GeometryReach.h"

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "GeometryInfo",
    .create = makeAction<ActionShapeInfo>,
    .toolTip = "",
    .helpPage = "5_10_11_geometry_info",
    .icon = "infoGIS.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "coordinate", "wkt", "info"},
};

/// The geometry to measure on the ellipsoid, or NULL where a latitude lies beyond the poles or the SRID is
/// unknown.
#define GEODESIC "LatitudesInRange(KnownSrid(gg,true),SridIsGeographic(ST_SRID(gg)) OR ST_SRID(gg)=0)"

struct Fact {
    const char* column;
    char type;
    const char* sql;
};

constexpr int basicFactCount = 11;
constexpr Fact facts[] = {
    {"GeometryType", 'U', "ST_GeometryType(gg)"},
    {"NPoints", 'K', "ST_NPoints(gg)"},
    {"IsValid", 'K', "ST_IsValid(gg)"},
    {"NRings", 'K', "ST_NRings(gg)"},
    {"NumGeometries", 'K', "NumGeometries(gg)"},
    {"SRID", 'K', "ST_SRID(gg)"},
    {"Dimension", 'K', "ST_Dimension(gg)"},
    {"NDims", 'K', "ST_NDims(gg)"},
    {"Is3D", 'K', "ST_Is3D(gg)"},
    {"IsEmpty", 'K', "ST_IsEmpty(gg)"},
    {"IsSimple", 'K', "ST_IsSimple(gg)"},
    // With detailedInfo. SpatiaLite measures a geographic SRID, or none, on the ellipsoid, which has no
    // latitude beyond the poles: there it went wrong, or round and round.
    {"Area", 'F', "ST_Area(" GEODESIC ",true)"},
    {"Perimeter", 'F', "ST_Perimeter(" GEODESIC ",true)"},
    {"Centroid", 'U', "ST_AsText(ST_Centroid(gg))"},
    {"Envelope", 'U', "ST_AsText(ST_Envelope(gg))"},
    {"GeoHash", 'U', "GeoHash(gg,16)"},
    {"CoordDimension", 'U', "CoordDimension(gg)"},
};
#undef GEODESIC

} // namespace

ActionShapeInfo::ActionShapeInfo(const XMLNode& node, GlobalParameters* parameters)
    : GisRowOperator(catalogueEntry, "ActionShapeInfo", node, parameters)
{
    attributes.add("col", geometryCol, "Geometry");
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("detailedInfo", detailedInfo, false);
}

int ActionShapeInfo::factCount() const
{
    return detailedInfo ? int(std::size(facts)) : basicFactCount;
}

bool ActionShapeInfo::findGeometry(const OneRow& input)
{
    if (input.getIndexOfColumn(geometryCol) < 0)
        return fail(QString("Cannot find column '%1' on pin 0.").arg(geometryCol) +
                    columnsOf(input, geometryCol, geometrySetting()));
    return GisRowOperator::findGeometry(input);
}

bool ActionShapeInfo::setUp(const OneRow&)
{
    if (detailedInfo) {
        registerLatitudeFunction(run->database.get(), &latitudeBeyondPoles);
        poleWarnings.emplace(bindLabel() + ": Some more rows with a latitude beyond ±90 won't be reported");
        if (checkSrids("its Area and Perimeter are missing, as are those of every geometry of that SRID"))
            return true;
    }
    QStringList expressions;
    for (int i = 0; i < factCount(); ++i) {
        addResultColumn(facts[i].column, facts[i].type);
        expressions << facts[i].sql;
    }
    return prepareStatement("SELECT " + expressions.join(',') + " from (select " +
                            multiGeometrySql(geometryFormat, 1, wgs84Srid) + " as gg)");
}

int ActionShapeInfo::closeRun()
{
    // The total of the warnings belongs to the run that had them.
    poleWarnings.reset();
    return GisRowOperator::closeRun();
}

bool ActionShapeInfo::computeResults(const OneRow& input, Cell* results)
{
    latitudeBeyondPoles = false;
    GisRowOperator::computeResults(input, results);
    if (latitudeBeyondPoles) {
        hasWarning = true;
        poleWarnings->report([&] {
            return bindLabel() +
                   QString(": row %1 has a latitude beyond ±90, which the ellipsoid does not have; "
                           "its Area and Perimeter are missing")
                       .arg(run->rowIndex);
        });
    }
    return true;
}

void ActionShapeInfo::readResults(Cell* results)
{
    sqlite3_stmt* statement = run->statement.get();
    for (int i = 0; i < factCount(); ++i) {
        if (facts[i].type == 'K') // SpatiaLite's -1, "cannot tell", is the missing key
            results[i] = makeKeyCell(run->cells, sqlite3_column_int(statement, i));
        else if (facts[i].type == 'F')
            results[i] = columnToDoubleCell(run->cells, statement, i);
        else
            results[i] = columnToAsciiCell(run->cells, statement, i);
    }
}

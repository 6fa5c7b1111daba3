/*
 * Lets SpatiaLite find the spot on a line that is nearest to a point, row by row, with optional
 * distance, position and line length. setUp declares the result columns and prepares one
 * statement, in which the line is parameter 1 and the point parameter 2, plus a second statement
 * for the length. For a row, computeResults binds both parameters, steps the statement and lets
 * readResults fill the cells. The projection member remembers the last line's key and length
 * between rows, so that consecutive rows on one line share that work.
 */
#include "gis/ActionClosestPoint.h"

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "ClosestPoint",
    .create = makeAction<ActionClosestPoint>,
    .toolTip = "Project point on a line geometry",
    .helpPage = "5_10_12_simplify_gis",
    .icon = "closestPoint.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "line", "coordinate", "projection", "closest"},
};

constexpr int pointParameter = 2;

} // namespace

ActionClosestPoint::ActionClosestPoint(const XMLNode& node, GlobalParameters* parameters)
    : GisRowOperator(catalogueEntry, "ClosestPoint", node, parameters)
{
    attributes.add("pointCol", pointCol, "Point");
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("prefix", prefix);
    attributes.add("computeDist", computeDist, false);
    attributes.add("computePos", computePos, false);
    attributes.add("precise", precise, false);
    attributes.add("SRID", SRID, wgs84Srid);
    attributes.add("debug", debug, false);
    attributes.add("flagCol", flagCol);
}

int ActionClosestPoint::closeRun()
{
    // The length statement was prepared on the run's database, so it is released before the base
    // class ends the run. The key goes too: a new run has a new statement, and a key left over
    // could match a line that was never bound to it.
    projection = {};
    return GisRowOperator::closeRun();
}

bool ActionClosestPoint::setUp(const OneRow& input)
{
    addResultColumns();
    // True means failure here, so the first check that fails ends the chain and the later ones
    // don't run. Without a flagCol, keyIndex stays at -1, which tells bindLine that lines have no
    // key.
    if (findGeometryColumn(projection.pointIndex, input, pointCol, "pointCol", "point") ||
        (!flagCol.isEmpty() && findColumn(projection.keyIndex, input, flagCol)))
        return true;
    if (geometryFormat != WktFormat && !isBlobFormat(geometryFormat))
        return failOnFormat(geometryFormat, {WktFormat, HexFormat, Base64Format});
    QString srid;
    if ((!SRID.isEmpty() && checkInteger(srid, "SRID", SRID)) ||
        (precise &&
         checkSrids("what it measures in metres is missing, as for every geometry of that SRID")) ||
        prepareStatement(statementText(srid)))
        return true;
    const QString lengthText = precise ? "select GLength(KnownSrid(%1,true),TRUE)" : "select ST_Length(%1)";
    return computePos && prepare(projection.lengthStatement, run->database,
                                 lengthText.arg(geometrySql(geometryFormat, 1, srid)));
}

// The order must match the indices in readResults. There is one column with neither flag, two with
// computeDist alone and four with computePos, which brings in the distance even if computeDist is
// off.
void ActionClosestPoint::addResultColumns()
{
    addResultColumn(prefix + "ProjectedPoint");
    if (computeDist || computePos)
        addResultColumn(prefix + "ProjectionDistance", 'F');
    if (computePos) {
        addResultColumn(prefix + "PosOnLineFraction", 'F');
        addResultColumn(prefix + "LineLength", 'F');
    }
}

QString ActionClosestPoint::statementText(const QString& srid) const
{
    // Column 0 is the projected point, whose x and y are read from its blob; then come the measures.
    // ST_ClosestPoint is NULL for a point on the line, which ST_Distance may see a rounding error away.
    const QString projected = "ifnull(ST_ClosestPoint(%1,%2), case when ST_Distance(%1,%2)<1e-6 then %2 end)";
    // The texts refer to their parameters by number, so a geometry that the query repeats still
    // needs just one bind.
    const QString line = geometrySql(geometryFormat, 1, srid),
                  point = geometrySql(PointFormat, pointParameter, srid);
    if (!computeDist && !computePos)
        return "select " + projected.arg(line, point);
    QString columns =
        precise ? "gpr, ST_Distance(KnownSrid(gpr,true),gpo,TRUE)" : "gpr, ST_Distance(gpr,gpo)";
    // This is column 2 of the query. The line length is no column here, because it comes from
    // lengthOf.
    if (computePos)
        columns += ", ST_Line_Locate_Point(gl,gpr)";
    // Only what the columns use goes through the inner selects, each value a copy. The offset keeps SQLite
    // from inlining the projection into every column.
    return QString("select %1 from (select %2 as gpr, %3 from (select %4) limit -1 offset 0)")
        .arg(columns, projected.arg(computePos ? "gl" : line, "gpo"), computePos ? "gl, gpo" : "gpo",
             computePos ? line + " as gl, " + point + " as gpo" : point + " as gpo");
}

// The result is true even when no projection was made; the result cells are then left as they came
// in, and the row still goes on.
bool ActionClosestPoint::computeResults(const OneRow& input, Cell* results)
{
    sqlite3_stmt* statement = run->statement.get();
    const Cell point = input.cell(projection.pointIndex);
    if (!bindLine(input) &&
        !run->binder.bind(PointFormat, statement, point, pointParameter, run->rowIndex, false) &&
        sqlite3_step(statement) == SQLITE_ROW)
        readResults(results);
    return true;
}

void ActionClosestPoint::readResults(Cell* results)
{
    sqlite3_stmt* statement = run->statement.get();
    results[0] = columnToPointCell(run->cells, statement, 0);
    if (computeDist || computePos)
        results[1] = columnToDoubleCell(run->cells, statement, 1);
    if (computePos) {
        results[2] = columnToDoubleCell(run->cells, statement, 2);
        // The cell points at the member itself, not at a copy, so the length must not change
        // before this row has been handed on. It next changes when another line is bound.
        results[3] = &projection.length;
    }
}

// Binds the row's line as parameter 1. With the keys A, A, B the second row takes the short way
// through rebind, and the third binds its line in full and measures it again.
bool ActionClosestPoint::bindLine(const OneRow& input)
{
    const Cell line = input.cell(run->geometryIndex);
    std::optional<QString> key;
    if (projection.keyIndex >= 0)
        key = input.colForHash(projection.keyIndex);
    if (key && key == projection.key)
        return run->binder.rebind(geometryFormat, run->statement.get(), line, 1, run->rowIndex);

    // The key is cleared before the attempt and set after it, so a line that fails to bind leaves
    // none behind, and the next row with that key tries its own geometry.
    projection.key.reset();
    if (bindRowGeometry(input))
        return true;
    projection.key = std::move(key);
    if (computePos)
        projection.length = lengthOf(line);
    return false;
}

double ActionClosestPoint::lengthOf(Cell line)
{
    sqlite3_stmt* statement = projection.lengthStatement.get();
    // The statement still stands on the row of the previous line, and SQLite accepts new bindings
    // only after a reset.
    sqlite3_reset(statement);
    if (run->binder.rebind(geometryFormat, statement, line, 1, run->rowIndex) ||
        sqlite3_step(statement) != SQLITE_ROW)
        return missingDoubleCell;
    return cellDouble(columnToDoubleCell(run->cells, statement, 0));
}

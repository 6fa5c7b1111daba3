#include "gis/ActionTesselateGIS.h"

#include "common/HeldRows.h"

namespace {

const CatalogueEntry catalogueEntry{
    .name = "tesselateGIS",
    .create = makeAction<ActionTesselateGIS>,
    .toolTip = "Tesselate the GIS plane",
    .helpPage = "5_10_13_tesselate_gis",
    .icon = "tesselate.svg",
    .tags = {gisTag},
    .keywords = {"geometry", "gis", "shape", "point", "coordinate", "tesselate", "plane"},
};

} // namespace

struct ActionTesselateGIS::Run {
    WorkDatabase database;
    SqliteStatement query;
    HeldRows rows; ///< the ids in the table of points are their indexes
    RowBuffer geometryCell;
    int pointsIndex = -1;
    int geometryIndex = -1;
    QString srid;
    QString circle; ///< the SQL of the circle around the point `s`
    bool hasDiagram = false;
    bool hasMissingCells = false;
};

ActionTesselateGIS::ActionTesselateGIS(XMLNode node, GlobalParameters* parameters)
    : GisAction(catalogueEntry, "tesselateGIS", node, parameters)
{
    attributes.add("errMgt", errMgt, false);
    attributes.add("debug", debug, false);
    attributes.add("points", points, "Points");
    attributes.add("geometryName", geometryName, "Geometry");
    attributes.add("srid", srid, "4326");
    attributes.add("limited", limited, true);
    attributes.add("radius", radius, "0.1");
    attributes.add("ncircle", ncircle, "30");
}

ActionTesselateGIS::~ActionTesselateGIS() = default;

int ActionTesselateGIS::closeRun()
{
    run.reset();
    return 0;
}

bool ActionTesselateGIS::mainStep()
{
    run = std::make_unique<Run>();
    if (openWorkDatabase(run->database))
        return true;
    const OneRow* row = getNextRowFromInPin(0);
    OneRow& output = *getOutputRowForOutputPin(0);
    if (!row) {
        // Without points there are no cells, but the output still has its columns.
        if (const PinOutMetaData* columns = columnsOnInPin(0);
            isRunning() && columns && !columns->names.isEmpty()) {
            output.copyMeta(*columns);
            output.addColumn(geometryName);
        }
        return true;
    }
    output.copyFrom(*row);
    run->geometryIndex = output.addColumn(geometryName);

    if (findGeometryColumn(run->pointsIndex, *row, points, "points") || checkSettings() || loadPoints(row) ||
        buildCells() || prepare(run->query, run->database, finalQuery()))
        return true;
    setStep<&ActionTesselateGIS::outputStep>();
    return outputStep();
}

bool ActionTesselateGIS::checkSettings()
{
    QString distance;
    QString segments;
    if (checkInteger(run->srid, "srid", srid) ||
        (limited && (checkDecimal(distance, "radius", expandString(radius)) ||
                     checkInteger(segments, "ncircle", expandString(ncircle)))))
        return true;
    run->circle = "ST_Buffer(s.geometry," + distance + ',' + segments + ')';
    return false;
}

/// Reads the whole input, from this row on.
bool ActionTesselateGIS::loadPoints(const OneRow* row)
{
    if (execSqlite(run->database.get(),
                   "create table tmp_poly(id int8, px double, py double, geometry blob); BEGIN"))
        return failUnlessStopped("Could not init spatial metadata(2)");
    const QString sql =
        "INSERT INTO tmp_poly(id,px,py, geometry) VALUES(?001,?002,?003,MakePoint(?002,?003," + run->srid +
        "))";
    logCommand(1, sql);
    SqliteStatement insert;
    if (prepare(insert, run->database, sql))
        return true;

    GeometryBinder binder(*this, "TesselateGIS", nullptr);
    run->rows.setUp(*row);
    for (qint64 rowIndex = 0; row; row = getNextRowFromInPin(0), ++rowIndex) {
        sqlite3_reset(insert.get());
        if (binder.bind(PointFormat, insert.get(), row->cell(run->pointsIndex), 2, rowIndex))
            continue;
        sqlite3_bind_int(insert.get(), 1, run->rows.size());
        run->rows.append(*row);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return failUnlessStopped(
                QString("TesselateGIS error inserting geometry on row %1").arg(rowIndex));
    }
    return !isRunning() || execute("commit", "COMMIT");
}

bool ActionTesselateGIS::buildCells()
{
    if (makeGeometryColumn(logLabel, run->database.get(), false, debug, {}, 0))
        return !isRunning() || fail();
    // One distinct point has no diagram, and SpatiaLite crashes on the parts of a NULL.
    run->hasDiagram = selectInteger(run->database.get(),
                                    "SELECT min(px) < max(px) OR min(py) < max(py) FROM tmp_poly") == 1;
    if (!run->hasDiagram)
        return !isRunning();

    int isDrawn = 0;
    if (execute("createMultipoly", "create table multipoly(geometry blob)") ||
        execute("createSinglepoly", "create table singlepoly(geometry blob)") ||
        execute(
            "VoronojDiagram",
            "insert into multipoly(geometry) SELECT ST_VoronojDiagram(ST_Collect(geometry),false,.5) FROM tmp_poly") ||
        execute(
            "RecoverGeometryColumnMultipoly",
            "select RecoverGeometryColumn('multipoly','geometry',SRID(geometry),'MULTIPOLYGON') from multipoly where geometry is not null",
            &isDrawn))
        return true;
    if (!isDrawn)
        return fail("TesselateGIS: the Voronoi diagram of these points cannot be computed.");

    return execute(
               "ElementaryGeometries",
               "insert into singlepoly(geometry) select geometry FROM ElementaryGeometries WHERE f_table_name = 'multipoly' AND origin_rowid = 1") ||
           execute("createIndex", "create virtual table boxes using rtree(id, x1, x2, y1, y2)") ||
           execute(
               "fillIndex",
               "insert into boxes select ROWID, MbrMinX(geometry), MbrMaxX(geometry), MbrMinY(geometry), MbrMaxY(geometry) from singlepoly") ||
           execute("dropMultipoly", "drop table multipoly");
}

bool ActionTesselateGIS::execute(const char* label, const QString& sql, int* result)
{
    const int code = execSpatialSql(run->database.get(), sql, logLabel + ':' + label, false, result);
    return code &&
           failUnlessStopped(QString("TesselateGIS error in %1: %2").arg(label, sqliteErrorText(code)));
}

/// Every point, in the order of the input, with each cell that it touches.
QString ActionTesselateGIS::finalQuery() const
{
    if (!run->hasDiagram)
        return "SELECT s.id, " + (limited ? run->circle : "NULL") + " FROM tmp_poly s";
    return "SELECT DISTINCT s.id, " +
           (limited ? "Intersection(sp.geometry," + run->circle + ')' : "sp.geometry") +
           " FROM tmp_poly s LEFT JOIN singlepoly sp"
           " ON sp.ROWID IN (SELECT id FROM boxes WHERE x1 <= s.px AND x2 >= s.px AND y1 <= s.py AND y2 >= s.py)"
           " AND ST_Intersects(sp.geometry,s.geometry) = 1";
}

bool ActionTesselateGIS::outputStep()
{
    sqlite3_stmt* query = run->query.get();
    if (const int code = sqlite3_step(query); code != SQLITE_ROW) {
        if (code != SQLITE_DONE)
            failUnlessStopped("Error SQLite: " + sqliteErrorText(code));
        closeRun();
        return true;
    }
    OneRow& output = *getOutputRowForOutputPin(0);
    run->rows.restore(sqlite3_column_int(query, 0), output);
    run->geometryCell.reset();
    output.getAllColForWrite()[run->geometryIndex] = columnToBase64Cell(run->geometryCell, query, 1);
    if (output.isMissing(run->geometryIndex) && !std::exchange(run->hasMissingCells, true))
        warn(run->hasDiagram || limited
                 ? "TesselateGIS: some points have no cell; their geometry is missing."
                 : "TesselateGIS: a diagram needs two distinct points; the geometry is missing.");
    setRowReadyForOutput(0);
    return false;
}

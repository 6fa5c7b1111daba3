/*
 * Gathers the geometries of a run of rows in an SQLite work table and lets SpatiaLite make one
 * geometry of them: a convex hull, a union or a concave hull. firstStep opens the database,
 * prepares the statements, and opens the first group; rowStep then takes over. When the partition
 * value changes, and once more at the end of the input, outputGroup runs the group query, fills
 * the output row and empties the table. The Run object holds the database, the statements and the
 * current group's value, and lasts until closeRun. Helpers that return bool give true on failure,
 * except belongsToGroup and mustRegisterGroup, which answer a question.
 */
#include "gis/ActionConcaveHull.h"

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "ConcaveHull",
    .create = makeAction<ActionConcaveHull>,
    .toolTip = "Create a concave/convex hull",
    .helpPage = "5_10_14_concavehull_gis",
    .icon = "concaveHull.svg",
    .tags = {gisTag},
    .keywords = {"concave", "convex", "geometry", "gis", "shape", "point", "coordinate"},
};

const QString createWorkTable = "create table tmp_poly(geometry blob)";
/// Whether the blobs' headers differ in their SRID or their type.
const QString mixedGroupQuery =
    "select count(distinct hex(substr(geometry,3,4))||hex(substr(geometry,40,4)))>1 from tmp_poly "
    "where geometry is not null";

// Runs a statement that returns no rows and makes it ready for its next use. The code is taken
// before the reset, which also frees the statement for new bindings.
int stepOnce(const SqliteStatement& statement)
{
    const int code = sqlite3_step(statement.get());
    sqlite3_reset(statement.get());
    return code;
}

} // namespace

// The database must stay the first member. Members are destroyed in reverse order, so the
// statements are finalized before their connection closes.
struct ActionConcaveHull::Run {
    WorkDatabase database{};
    SqliteStatement insert{}, groupQuery{}, isMixed{}, deleteAll{};
    GeometryBinder binder;
    RowBuffer cells{10000};
    qint64 rowIndex = 0;
    int geometryIndex = 0;
    int partitionIndex = 0;
    // The partition value of the group in the work table.
    QString groupHash{};
    // The raw bytes serve twice: for the quick comparison in belongsToGroup and as the partition
    // cell of the output row.
    QByteArray groupCell{};
};

ActionConcaveHull::ActionConcaveHull(const XMLNode& node, GlobalParameters* parameters)
    : GisAction(catalogueEntry, "ConcaveHull", node, parameters)
{
    attributes.add("mode", mode, ConvexHull);
    attributes.add("partition", partition);
    attributes.add("geometryFormat", geometryFormat, PointFormat);
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("factor", factor, "10");
    attributes.add("allowHoles", allowHoles, false);
    attributes.add("debug", debug, false);
    attributes.add("checkSort", checkSort, true);
    attributes.add("userInsert", userInsert, false);
    attributes.add("userMakeGeom", userMakeGeom, false);
    attributes.add("userInsertSQL", userInsertSQL);
    attributes.add("userMakeGeomSQL", userMakeGeomSQL);
}

ActionConcaveHull::~ActionConcaveHull() = default;

void ActionConcaveHull::setRunFunction()
{
    setStep<&ActionConcaveHull::firstStep>();
}

int ActionConcaveHull::closeRun()
{
    run.reset();
    return 0;
}

int ActionConcaveHull::firstStep()
{
    const OneRow* input = getNextRowFromInPin(0);
    if (!input) {
        // No hull, but the output still has its columns when the input has the partition column.
        OneRow columns;
        if (const PinOutMetaData* meta = columnsOnInPin(0); isRunning() && meta)
            columns.copyMeta(*meta);
        if (const int index = columns.getIndexOfColumn(partition); index >= 0) {
            OneRow& output = *getOutputRowForOutputPin(0);
            output.copyMeta({});
            output.addColumn(partition, columns.getMetaType(index));
            output.addColumn("Geometry");
        }
        return 1;
    }
    run.reset(new Run{.binder{*this, logLabel}});
    if (openWorkDatabase(run->database) ||
        findGeometryColumn(run->geometryIndex, *input, geometryCol, "geometryCol") ||
        findColumn(run->partitionIndex, *input, partition, "partition") || setUpOutput(*input))
        return 1;
    if (execSqlite(run->database.get(), createWorkTable) != SQLITE_OK)
        return failUnlessStopped("Could not create table(1)");
    if (prepareInsert() || prepareGroupQuery() || prepare(run->isMixed, run->database, mixedGroupQuery) ||
        prepare(run->deleteAll, run->database, "delete from tmp_poly"))
        return 1;
    // One transaction, which is never committed, spares each insert its own.
    if (!userInsert && !userMakeGeom)
        execSqlite(run->database.get(), "begin");

    // The first row has already been read, so it opens its group and is collected here. From then
    // on rowStep has a group to compare with.
    setStep<&ActionConcaveHull::rowStep>();
    startGroup(*input);
    return collect(*input);
}

// Declares the partition as column 0 and the geometry as column 1, the places that outputGroup
// writes to. With checkSort on, it also insists that the input's first sort key is the partition
// column, since equal values that are not adjacent would give several groups.
bool ActionConcaveHull::setUpOutput(const OneRow& input)
{
    OneRow& output = *getOutputRowForOutputPin(0);
    output.copyMeta({});
    output.addColumn(partition, input.getMetaType(run->partitionIndex));
    output.addColumn("Geometry");
    if (!checkSort)
        return false;

    const SortInfos keys = input.getSortInfosDeep();
    if (keys.isEmpty() || input.getIndexOfColumn(keys.first().column) != run->partitionIndex)
        return fail(
            QString(
                "ERROR ConcaveHull: the input table must be sorted on column '%1'. With checkSort='0' the rows "
                "are taken as they come, and each run of rows with the same value makes a group.\n")
                .arg(partition));
    if (!QByteArray("09AZ").contains(keys.first().type))
        return fail(QString("ERROR ConcaveHull: un-supported sort-type for column '%1'.\n").arg(partition));
    // Groups leave in the order in which their rows arrive, so the output keeps the input's sort
    // on this column.
    output.setSortInfos({{partition, keys.first().type}});
    return false;
}

bool ActionConcaveHull::prepareInsert()
{
    if (userInsert)
        return prepare(run->insert, run->database, userInsertSQL, 1);
    const QString sql =
        "INSERT INTO tmp_poly(geometry) VALUES(" + multiGeometrySql(geometryFormat, 1, wgs84Srid) + ')';
    logCommand(2, sql);
    return prepare(run->insert, run->database, sql);
}

/// An unknown mode has no query, and every group a missing geometry.
bool ActionConcaveHull::prepareGroupQuery()
{
    QString sql;
    if (mode == ConvexHull) {
        sql = "SELECT ST_ConvexHull( ST_Collect(geometry)) FROM tmp_poly";
    } else if (mode == Union) {
        sql = "SELECT CastToMulti(ST_UnaryUnion(ST_Collect(geometry))) FROM tmp_poly";
    } else if (mode == ConcaveHull) {
        // The factor becomes part of the SQL text instead of a bound parameter, so it has to pass
        // as a decimal number first.
        QString number;
        if (checkDecimal(number, "factor", expandString(factor)))
            return true;
        sql = "SELECT ST_ConcaveHull( ST_Collect(geometry)," + number + (allowHoles ? ",true" : "") +
              " ) FROM tmp_poly";
    }
    logCommand(3, sql);
    return !sql.isEmpty() && prepare(run->groupQuery, run->database, sql);
}

// With the partition values A, A, B, the third row sends out the group of A and starts B, and the
// end of the input sends out B.
int ActionConcaveHull::rowStep()
{
    const OneRow* input = getNextRowFromInPin(0);
    if (!input) {
        // A null row can also mean that the run was stopped. The table may then hold only part of
        // a group, so nothing is sent out.
        if (isRunning())
            outputGroup();
        return 1; // the run lives on, for the last row's cells
    }
    if (!belongsToGroup(*input)) {
        // The old group has to leave first: startGroup overwrites the value that its output row
        // needs, and collect adds to a table that must be empty by then.
        if (outputGroup())
            return 1;
        startGroup(*input);
    }
    return collect(*input);
}

bool ActionConcaveHull::belongsToGroup(const OneRow& input) const
{
    // The same bytes settle it at no cost; other bytes may still be the same value.
    const int i = run->partitionIndex;
    const QByteArray& value = run->groupCell;
    // The lengths are compared first, so that memcmp does not read past the end of the input cell.
    return (input.totalLengthField(i) == value.size() &&
            std::memcmp(input.cell(i), value.constData(), value.size()) == 0) ||
           input.colForHash(i) == run->groupHash;
}

void ActionConcaveHull::startGroup(const OneRow& input)
{
    const int i = run->partitionIndex;
    run->groupHash = input.colForHash(i);
    // The bytes are copied because they are needed until the group is sent out, when later rows
    // have long replaced this one.
    run->groupCell = QByteArray(static_cast<const char*>(input.cell(i)), input.totalLengthField(i));
}

bool ActionConcaveHull::collect(const OneRow& input)
{
    // Rows are counted from 0, and the count goes up before the bind, so a row that is left out
    // keeps its number and messages stay in step with the input.
    const qint64 rowIndex = run->rowIndex++;
    // A geometry that could not be bound is left out of its group; the action goes on unless an
    // error was recorded.
    if (run->binder.bind(geometryFormat, run->insert.get(), input.cell(run->geometryIndex), 1, rowIndex))
        return hasError;
    return stepOnce(run->insert) != SQLITE_DONE &&
           failUnlessStopped(QString("ConcaveHull: error inserting geometry on row %1").arg(rowIndex));
}

bool ActionConcaveHull::outputGroup()
{
    const bool registers = mustRegisterGroup();
    if (registers && makeGeometryColumn(logLabel, run->database.get(), userMakeGeom, debug, userMakeGeomSQL,
                                        geometryFormat))
        return fail();

    // This releases the cells of the previous output row, so it must not happen until that row has
    // been handed on.
    run->cells.reset();
    Cell* cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    const QByteArray& value = run->groupCell;
    // The output gets its own copy, because startGroup replaces groupCell right after this group.
    cells[0] = std::memcpy(run->cells.alloc(value.size()), value.constData(), value.size());
    sqlite3_stmt* query = run->groupQuery.get();
    const bool hasResult = query && sqlite3_step(query) == SQLITE_ROW;
    cells[1] = hasResult ? columnToBase64Cell(run->cells, query, 0) : missingTextCell;
    // The result cell is complete by now, so the reset can end the read on the table. SQLite does
    // not drop a table that a statement is still reading. For an unknown mode the pointer is null,
    // which sqlite3_reset ignores.
    sqlite3_reset(query);
    setRowReadyForOutput(0);
    return emptyWorkTable(registers);
}

/// Registering the column takes ten times as long as a small hull, and does not change it. It is only done
/// where it shows: in the debug log, by the user's statement, or by refusing mixed types or SRIDs.
bool ActionConcaveHull::mustRegisterGroup()
{
    if (debug || userMakeGeom)
        return true;
    if (geometryFormat == PointFormat || geometryFormat == RectangleFormat)
        return false;
    // The query gives 1 when the group has more than one combination of SRID and type, for example
    // a polygon among lines, and 0 otherwise.
    sqlite3_stmt* query = run->isMixed.get();
    const bool isMixed = sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0);
    sqlite3_reset(query);
    return isMixed;
}

// Both ways leave an empty tmp_poly with the same geometry column, because the statements prepared
// in firstStep go on using it for the next group.
bool ActionConcaveHull::emptyWorkTable(bool wasRegistered)
{
    // A registered table has triggers that would hold the next group to this one's type.
    const bool isEmpty =
        wasRegistered ? execSqlite(run->database.get(), "drop table tmp_poly;" + createWorkTable) == SQLITE_OK
                      : stepOnce(run->deleteAll) == SQLITE_DONE;
    return !isEmpty && failUnlessStopped("Could not create table(1)");
}

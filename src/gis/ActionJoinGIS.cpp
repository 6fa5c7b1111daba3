/*
 * Joins the rows of pin 0, called A, with those of pin 1, called B, on their geometries. firstStep
 * reads one row from each pin, lays out the output columns, loads B into a table in a work
 * database and prepares the queries; after that the rows of A are matched one at a time, beginning
 * with the one already read. When a pin has no rows, separate paths still set up the columns that
 * can be known. The run object holds the column indices that the checks find and the later steps
 * rely on. Checks return true on failure.
 */
#include "gis/ActionJoinGIS.h"

#include "gis/JoinRun.h"

#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry = {
    .name = "joinGIS",
    .create = makeAction<ActionJoinGIS>,
    .toolTip = "Join tables based on GIS data",
    .helpPage = "5_4_10_gis_join_high_speed_ac",
    .icon = "joinGIS.svg",
    .tags = {gisTag, "100_Join Tables"},
    .keywords = {"join", "left", "inner", "key", "gis", "shp", "shape", "point", "coordinate", "wkt"},
};

} // namespace

ActionJoinGIS::ActionJoinGIS(const XMLNode& node, GlobalParameters* parameters)
    : GisAction(catalogueEntry, "JoinGIS", node, parameters), selectedColumns(fromXMLSL(node))
{
    nInputPins = 2;
    attributes.add("mode", mode, 0);
    attributes.add("joinType", joinType, InnerJoin).within(LeftJoin, InnerJoin);
    attributes.add("outputAllColumns", outputAllColumns, true);
    attributes.add("joinStatus", joinStatus, false);
    attributes.add("ignoreErrorOnB", ignoreErrorOnB, false);
    attributes.add("debug", debug, false);
    attributes.add("userInsert", userInsert, false);
    attributes.add("userMakeGeom", userMakeGeom, false);
    attributes.add("userQuery", userQuery, false);
    attributes.add("accurate", accurate, true);
    attributes.add("geometryA", geometryA, PointFormat);
    attributes.add("geometryB", geometryB, Base64Format);
    attributes.add("joinColA", joinColA);
    attributes.add("joinColB", joinColB);
    attributes.add("prefixA", prefixA);
    attributes.add("prefixB", prefixB);
    attributes.add("nominalA", nominalA);
    attributes.add("nominalB", nominalB);
    attributes.add("userInsertSQL", userInsertSQL);
    attributes.add("userMakeGeomSQL", userMakeGeomSQL);
    attributes.add("userSQL", userSQL);
}

ActionJoinGIS::~ActionJoinGIS() = default;

void ActionJoinGIS::saveContent(QTextStream& out)
{
    // Without selected columns the base class writes the whole element. Otherwise the column list
    // becomes its content, which the constructor reads back, and the closing tag has to be written
    // here.
    if (selectedColumns.isEmpty())
        return GisAction::saveContent(out);
    out << ">\n  ";
    toXML(selectedColumns, out);
    out << "\n  </joinGIS>\n";
}

void ActionJoinGIS::setRunFunction()
{
    setStep<&ActionJoinGIS::firstStep>();
}

int ActionJoinGIS::closeRun()
{
    run.reset();
    return 0;
}

int ActionJoinGIS::firstStep()
{
    const OneRow* a = getNextRowFromInPin(0);
    // A null row stands for an empty pin only while the action is running; after a stop there is
    // nothing to set up.
    if (!a)
        return isRunning() ? startWithoutA() : 1;
    const OneRow* b = getNextRowFromInPin(1);
    if (!b)
        return isRunning() ? startWithoutB(*a) : 1;

    run = std::make_unique<Run>();
    setUpColumnsOfA(*a);
    // The order matters, as each check builds on earlier ones. The join column's index must be
    // known before its type is checked, and setUpColumnsOfB leaves out the geometry and nominal
    // columns, so both must have been found by then.
    if (openWorkDatabase(run->database, Metadata::Advanced) ||
        findColumn(run->geometryIndexA, *a, joinColA, "joinColA") ||
        checkJoinColumn(*a, run->geometryIndexA, joinColA, 0) ||
        findColumnOnPin(run->geometryIndexB, *b, joinColB, 1, "joinColB") ||
        checkJoinColumn(*b, run->geometryIndexB, joinColB, 1) || findNominalColumns(*a, *b) ||
        setUpColumnsOfB(*b) || loadTableB(b) || prepareQueries())
        return 1;
    run->columnCountA = a->numberOfColumns();
    setStep<&ActionJoinGIS::rowStep>();
    // The first row of A was read above, and rowStep will ask for a new one, so this row has to be
    // matched here.
    return matchRow(*a);
}

/// A without rows still gives the output its columns, and B's where B has a row, so that `--print` writes
/// their header; the settings are checked against them then too.
int ActionJoinGIS::startWithoutA()
{
    const PinOutMetaData* columns = columnsOnInPin(0);
    if (!columns || columns->names.isEmpty())
        return 1;
    OneRow a;
    a.copyMeta(*columns);
    // No database is opened on this path; the run is needed for the column indices that the checks
    // fill in.
    run = std::make_unique<Run>();
    setUpColumnsOfA(a);
    if (findColumn(run->geometryIndexA, a, joinColA, "joinColA") ||
        checkJoinColumn(a, run->geometryIndexA, joinColA, 0))
        return 1;
    // A failed check on B leaves the output with A's columns alone. The action ends in either
    // case, as there is nothing to join.
    if (const OneRow* b = getNextRowFromInPin(1);
        b && !findColumnOnPin(run->geometryIndexB, *b, joinColB, 1, "joinColB") &&
        !checkJoinColumn(*b, run->geometryIndexB, joinColB, 1) && !findNominalColumns(a, *b))
        setUpColumnsOfB(*b);
    return 1;
}

/// Without a row of B its columns are unknown, so a left join gives those of A alone.
int ActionJoinGIS::startWithoutB(const OneRow& a)
{
    warn("No rows on pin 1?");
    setUpColumnsOfA(a);
    if (joinType == InnerJoin)
        return 1;
    // setUpColumnsOfA has already copied this first row into the output, so it can go out at once.
    // passThroughStep copies the rows after it.
    setRowReadyForOutput(0);
    setStep<&ActionJoinGIS::passThroughStep>();
    return 0;
}

int ActionJoinGIS::passThroughStep()
{
    const OneRow* a = getNextRowFromInPin(0);
    if (!a)
        return 1;
    // The output has exactly A's columns on this path, so the cells fit one to one.
    std::copy_n(a->getAllCol(), a->numberOfColumns(), getOutputRowForOutputPin(0)->getAllColForWrite());
    setRowReadyForOutput(0);
    return 0;
}

// Returns true when the column does not exist, and the message names the pin, since both inputs
// may have similar columns. The index is then negative and must not be used.
bool ActionJoinGIS::findColumnOnPin(int& index, const OneRow& row, const QString& name, int pin,
                                    const char* setting)
{
    index = row.getIndexOfColumn(name);
    return index < 0 && fail(QString("Cannot find column '%1' on pin %2.").arg(name, QString::number(pin)) +
                             columnsOf(row, name, setting));
}

bool ActionJoinGIS::checkJoinColumn(const OneRow& row, int index, const QString& name, int pin)
{
    return row.getMetaType(index).type != 'U' &&
           fail(QString(
                    "Error: the Join Key column '%1' on pin %2 does not have the String/Unknown meta-type.")
                    .arg(name, QString::number(pin)));
}

bool ActionJoinGIS::findNominalColumns(const OneRow& a, const OneRow& b)
{
    // The nominal columns come as a pair: with both names empty there is none, but as soon as one
    // is given the other has to be found too.
    if (nominalA.isEmpty() && nominalB.isEmpty())
        return false;
    if (findColumnOnPin(run->nominalIndexA, a, nominalA, 0, "nominalA") ||
        findColumnOnPin(run->nominalIndexB, b, nominalB, 1, "nominalB"))
        return true;
    const MetaInfo typeA = a.getMetaType(run->nominalIndexA), typeB = b.getMetaType(run->nominalIndexB);
    // Text columns are all recorded as U here, whereas the comparison below uses the types as they
    // were declared.
    run->nominalType = typeB.isText() ? 'U' : typeB.type;
    return typeA.type != typeB.type &&
           fail(
               QString(
                   "ERROR: The meta-type of columns '%3' (on pin 0) and '%4' (on pin 1) do not match (%1!=%2).")
                   .arg(QChar(typeA.type), QChar(typeB.type), nominalA, nominalB));
}

void ActionJoinGIS::setUpColumnsOfA(const OneRow& a)
{
    OneRow& output = *getOutputRowForOutputPin(0);
    output.copyFrom(a);
    for (int i = 0; i < a.numberOfColumns(); ++i)
        output.setColName(i, prefixA + a.colName(i));
    SortInfos keys = a.getSortInfosDeep();
    // The sort keys are renamed along with the columns. With the prefix a_, a table sorted on id
    // becomes one sorted on a_id; the old name would point to a column that the output lacks.
    for (SortKey& key : keys)
        key.column.prepend(prefixA);
    output.setSortInfos(keys);
}

// Appends B's columns after A's, so setUpColumnsOfA has to come first.
bool ActionJoinGIS::setUpColumnsOfB(const OneRow& b)
{
    QVector<int> columns;
    if (outputAllColumns) {
        // Columns that the join compares are left out. If B has id, geom and name and joins on
        // geom, without a nominal column, the list is 0, 2.
        for (int i = 0; i < b.numberOfColumns(); ++i)
            if (i != run->geometryIndexB && i != run->nominalIndexB)
                columns << i;
    } else {
        columns.resize(selectedColumns.size());
        // Selected columns keep the order of the selection and may include the join column. One
        // unknown name makes the whole set-up fail.
        for (int i = 0; i < columns.size(); ++i)
            if (findColumnOnPin(columns[i], b, selectedColumns[i], 1))
                return true;
    }
    run->rowsOfB.setUp(b, columns);

    OneRow& output = *getOutputRowForOutputPin(0);
    // The missing cells are added in the same order as the output columns, so both lists share one
    // index. Their kind depends on the column's type.
    for (int i : columns) {
        output.addColumn(prefixB + b.colName(i), b.getMetaType(i));
        run->missingCellsOfB.push_back(missingCellOf(b.getMetaType(i).type));
    }
    // The status column is added after B's columns, so it is the last one in the output.
    if (joinStatus)
        output.addColumn("GISJoinStatus");
    return false;
}

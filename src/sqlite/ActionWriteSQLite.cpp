/*
 * Copies each input row to the output and writes the selected ones to a table through
 * `SqliteWriter`. `prepareRun` creates the state of a run, `writeRow` handles one row per call and
 * finishes the file when the input ends, and `closeRun` commits what an interrupted run left open.
 * As in the other steps, true stops the run and false asks for the next row.
 */
#include "sqlite/ActionWriteSQLite.h"

#include "common/RowFilter.h"
#include "sqlite/SqliteWriter.h"

#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "writeSQLite",
    .create = makeAction<ActionWriteSQLite>,
    .toolTip = "Write into a SQLite database file",
    .helpPage = "5_27_6_sqlite_writer",
    .icon = "writeSQLite.svg",
    .keywords = {"out", "sqlite", "db3", "database", "sql", "export", "save", "output", "file"},
};

} // namespace

// The state of one run. `prepareRun` builds it anew, so neither the filter nor the writer carries
// anything over from the run before.
struct ActionWriteSQLite::Run {
    explicit Run(ActionWriteSQLite& action) : writer(action) {}

    RowFilter filter;
    SqliteWriter writer;
};

// Delegates to the protected constructor, which leaves the writer's attributes out, so that a
// derived action can declare its own ahead of them.
ActionWriteSQLite::ActionWriteSQLite(const XMLNode& node, GlobalParameters* parameters)
    : ActionWriteSQLite(catalogueEntry, node, parameters)
{
    addWriterAttributes();
}

ActionWriteSQLite::ActionWriteSQLite(const CatalogueEntry& entry, const XMLNode& node,
                                     GlobalParameters* parameters)
    : ConnectorAction(entry, node, parameters)
{
    // The column lists are child elements, and `saveContent` writes them back under the same two
    // names.
    keyCols = fromXMLSL(node.getChildNode("keyCols"));
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
    kind = Kind::Writer;
}

void ActionWriteSQLite::addWriterAttributes()
{
    attributes.add("operation", operation, Insert).within(Insert, Replace);
    attributes.add("dataBaseMode", dataBaseMode, DeleteFile);
    attributes.add("tableMode", tableMode, DropAndCreate);
    attributes.add("memMax", memMax, 200).atLeast(0);
    attributes.add("lockingMode", lockingMode, JournalDelete);
    attributes.add("writeAll", writeAll, true);
    attributes.add("commitInterval", commitInterval, 100000).atLeast(1);
    attributes.add("writeAllRows", writeAllRows, true);
    attributes.add("testCol", testCol);
    attributes.add("testValue", testValue);
    attributes.add("createDir", createDir, false);
    attributes.add("timeOut", timeOut, 10000).atLeast(0);
    attributes.add("fileName", fileName).always();
    attributes.add("table", table, "Table1").always();
}

// Defined here, where `Run` is complete, as the `unique_ptr` requires.
ActionWriteSQLite::~ActionWriteSQLite() = default;

void ActionWriteSQLite::saveContent(QTextStream& out)
{
    out << ">\n  <keyCols>";
    toXML(keyCols, out);
    out << "</keyCols>\n  <updateCols>";
    toXML(updateCols, out);
    // The closing tag takes its name from `getName`, so a derived action closes its own element.
    out << "</updateCols>\n</" << getName() << ">\n";
}

bool ActionWriteSQLite::prepareRun()
{
    configureSqliteMemory(memMax);
    run = std::make_unique<Run>(*this);
    return false;
}

void ActionWriteSQLite::setRunFunction()
{
    setStep<&ActionWriteSQLite::writeRow>();
}

bool ActionWriteSQLite::writeRow()
{
    const OneRow* row = getNextRowFromInPin(0);
    if (!row) {
        takeColumnsOfInPin(0);
        endOfInput();
        return true;
    }
    // The row is sent on before the filter and the writer see it, so rows that are not written
    // reach the output too.
    getOutputRowForOutputPin(0)->copyFrom(*row);
    setRowReadyForOutput(0);
    // With database writes off, the rows still pass through, but the filter is not set up, so a
    // missing test column goes unreported.
    if (globalParameters->skipDatabaseWrites)
        return false;
    // The filter needs a row to look up the test column, so the first row that gets here sets it
    // up. A true result means that the column is missing and ends the run.
    if (!writeAllRows && !run->filter.isActive() && setUpFilter(*row))
        return true;
    // A skipped row gives false, so the run goes on with the next one. Otherwise the writer's
    // result decides, and true stops the run.
    return !run->filter.skips(*row) && run->writer.write(*row);
}

bool ActionWriteSQLite::setUpFilter(const OneRow& row)
{
    // `setUp` returns true when the column is not found, and only then does `&&` go on to `fail`.
    return run->filter.setUp(row, testCol, testValue) &&
           fail("\nERROR writing to CSV file '" + expandFile(fileName) + "': cannot find column '" + testCol +
                "' to test\n");
}

void ActionWriteSQLite::endOfInput()
{
    SqliteWriter& writer = run->writer;
    // A run that has been stopped or has failed publishes nothing and is left to `closeRun`.
    if (!isRunning())
        return;
    // `commitAndClose` returns true on failure, so the dataset is published only after a
    // successful commit. If no row was written, perhaps because the filter skipped them all, the
    // writer still produces its empty result, unless writes are off.
    if (writer.hasWritten()) {
        if (!writer.commitAndClose())
            publishDataset();
    } else if (!globalParameters->skipDatabaseWrites)
        writer.writeEmptyResult();
}

// The run is moved out first, so the member is null afterwards and a repeated call does nothing.
// After a normal end with written rows, `commitAndClose` is called here a second time.
int ActionWriteSQLite::closeRun()
{
    // What was written before a stop or a failure, anywhere in the chain, is kept.
    guarded([ended = std::move(run)] { return ended && ended->writer.commitAndClose(); });
    return 0;
}

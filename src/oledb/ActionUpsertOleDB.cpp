/*
 * Keeps the settings of a writer that inserts, updates or deletes rows, and leaves the database
 * work to a UpsertOleDBRun. The constructor fills the settings from the XML element, prepareRun()
 * creates the run object, each step is forwarded to it, and closeRun() closes and drops it.
 */
#include "oledb/ActionUpsertOleDB.h"

#include "common/WriteStatements.h"
#include "oledb/UpsertOleDBRun.h"

#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "upsertOleDB",
    .create = makeAction<ActionUpsertOleDB>,
    .toolTip = "Use OleDB to Insert, Update or Delete rows into a database",
    .helpPage = "5_27_23_generic_oledb_writer",
    .icon = "upsertOleDB.svg",
    .tags = {"Common"},
    .keywords = {"out", "database", "oledb", "sql", "export", "output", "insert", "update", "rows"},
};

constexpr char defaultTop1[] = "TOP 1";

} // namespace

ActionUpsertOleDB::ActionUpsertOleDB(XMLNode node, GlobalParameters* parameters)
    : ConnectorAction(catalogueEntry, node, parameters)
{
    kind = Kind::Writer;
    attributes.add("rowSetBufferSize", rowSetBufferSize, 1).atLeast(1);
    attributes.add("commitInterval", commitInterval, 0);
    attributes.add("allowStrangeChars", allowStrangeChars, false);
    attributes.add("checkMeta", checkMeta, true);
    attributes.add("statusName", statusName, "OleDB_Status_1");
    attributes.add("writeAllRows", writeAllRows, true);
    attributes.add("writeAllColumns", writeAllColumns, false);
    attributes.add("testCol", testCol);
    attributes.add("testValue", testValue);
    attributes.add("quote", quote);
    attributes.add("minColSize", minColSize, 0);
    attributes.add("statusMode", statusMode, NoStatus).within(NoStatus, ForceMultipleResults);
    attributes.add("ignoreROFlag", ignoreROFlag, false);
    attributes.add("errorMode", errorMode, AbortOnCritical);
    attributes.add("isolationLevel", isolationLevel, 2);
    attributes.add("top1", top1, defaultTop1);
    attributes.add("top2", top2);
    attributes.add("operation", operation, RowsetInsert).within(RowsetInsert, Delete).always();
    attributes.add("oledbName", oledbName).always();
    // Numbers out of range are moved to the nearest valid one instead of being refused: a commit
    // interval of -5 becomes 0, which is auto-commit, and an isolation level of 7 becomes 4.
    commitInterval = std::max(commitInterval, 0);
    isolationLevel = std::clamp(isolationLevel, 0, 4);

    table = node.getChildNode("table").getText();
    keyCols = fromXMLSL(node.getChildNode("keyCols"));
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
}

// Defined here, where UpsertOleDBRun is a complete type, as the unique_ptr member needs for its
// deletion.
ActionUpsertOleDB::~ActionUpsertOleDB() = default;

double ActionUpsertOleDB::oldestHostVersion() const
{
    // The highest requirement is tested first: with a changed `top1` and `ignoreROFlag` both set,
    // the answer is 2.6, not 2.48.
    if (top1 != defaultTop1 || !top2.isEmpty())
        return 2.6;
    return ignoreROFlag ? 2.48 : 2.31;
}

void ActionUpsertOleDB::saveContent(QTextStream& out)
{
    saveTableAndColumns(out, table, keyCols, updateCols);
    out << "</upsertOleDB>\n";
}

bool ActionUpsertOleDB::prepareRun()
{
    // Must come before the first step, which uses `run` without a test. A new object also drops
    // the state of an earlier run.
    run = std::make_unique<UpsertOleDBRun>(*this);
    return false;
}

void ActionUpsertOleDB::setRunFunction()
{
    setStep<&ActionUpsertOleDB::upsertOleDBRun>();
}

bool ActionUpsertOleDB::upsertOleDBRun()
{
    return run->step();
}

int ActionUpsertOleDB::closeRun()
{
    // A run that ends here has rows that wait for their commit and cannot go on any more.
    const int result = guarded([this] { return run && run->closeTarget(false); });
    // A guarded call of its own, after the target is closed. Its result is dropped, so that only
    // closeTarget() decides what closeRun() returns.
    if (run)
        guarded([this] { return run->tellLeftBehind(), 0; });
    // Comes last because both calls above need the run. After it, a second closeRun() finds no run
    // and does nothing.
    run.reset();
    return result;
}

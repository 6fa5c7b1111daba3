/*
 * Writes input rows to a database table through ODBC as inserts, updates, replacements or
 * deletions. The action holds the settings and builds the SQL text, while an UpsertRun made in
 * prepareRun does the work, one step() per call of upsertODBCRun. closeRun reports what the run
 * did and then destroys it.
 */
#include "odbc/ActionUpsertODBC.h"

#include "common/WriteStatements.h"
#include "odbc/UpsertRun.h"

#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "upsertODBC",
    .create = makeAction<ActionUpsertODBC>,
    .toolTip = "Insert or Update rows into a database",
    .helpPage = "5_27_4_generic_odbc_writer",
    .icon = "upsertDBODBC.svg",
    .keywords = {"out", "odbc", "database", "sql", "export", "output", "insert", "update", "rows", "azure"},
};

// An empty statement leaves no element behind. Others are escaped, as SQL may hold characters such
// as '<' that XML reserves.
void saveStatement(QTextStream& out, const char* name, const QString& sql)
{
    if (!sql.isEmpty())
        out << "  <" << name << '>' << codeEscaped(sql) << "</" << name << ">\n";
}

} // namespace

ActionUpsertODBC::ActionUpsertODBC(XMLNode node, GlobalParameters* parameters)
    : ConnectorAction(catalogueEntry, node, parameters)
{
    kind = Kind::Writer;
    attributes.add("passThroughAll", passThroughAll, false);
    attributes.add("rowSetBufferSize", rowSetBufferSize, 1).atLeast(1);
    attributes.add("commitInterval", commitInterval, 0);
    attributes.add("allowStrangeChars", allowStrangeChars, false);
    attributes.add("checkMeta", checkMeta, true);
    attributes.add("charEncoding", charEncoding, Utf16);
    attributes.add("statusName", statusName, "ODBC_Status_1");
    attributes.add("writeAllRows", writeAllRows, true);
    attributes.add("writeAllColumns", writeAllColumns, false);
    attributes.add("testCol", testCol);
    attributes.add("testValue", testValue);
    attributes.add("quote", quote);
    attributes.add("top1", top1, "TOP 1");
    attributes.add("top2", top2);
    attributes.add("autoSQL", autoSQL, true);
    attributes.add("operation", operation, Insert).within(Insert, Delete).always();
    attributes.add("odbcname", odbcname).always();
    // A negative interval becomes 0 and so means auto-commit.
    commitInterval = std::max(commitInterval, 0);

    table = node.getChildNode("table").getText();
    SQL = node.getChildNode("SQL").getText();
    SQLInit = node.getChildNode("SQLInit").getText();
    SQLClose = node.getChildNode("SQLClose").getText();
    keyCols = fromXMLSL(node.getChildNode("keyCols"));
    updateCols = fromXMLSL(node.getChildNode("updateCols"));
}

ActionUpsertODBC::~ActionUpsertODBC() = default;

// Tested from the most demanding setting down: an SQLInit or SQLClose text needs 3.15 even if
// autoSQL is off, which alone would need 2.94.
double ActionUpsertODBC::oldestHostVersion() const
{
    if (!SQLInit.isEmpty() || !SQLClose.isEmpty())
        return 3.15;
    return !autoSQL || !SQL.isEmpty() ? 2.94 : 2.12;
}

void ActionUpsertODBC::saveContent(QTextStream& out)
{
    saveTableAndColumns(out, table, keyCols, updateCols);
    saveStatement(out, "SQL", SQL);
    saveStatement(out, "SQLInit", SQLInit);
    saveStatement(out, "SQLClose", SQLClose);
    out << "</upsertODBC>\n";
}

QString ActionUpsertODBC::buildUpsertSQL(const QStringList& statementColumns) const
{
    // Delete may come without columns, since its keys are enough. Update and Delete need keys:
    // without them no WHERE clause could limit the statement to the intended rows, so the result
    // is empty instead.
    if ((operation != Delete && statementColumns.isEmpty()) || (usesKeys() && keyCols.isEmpty()))
        return {};
    const WriteStatements statements{expandString(table), quote, statementColumns, keyCols,
                                     WriteStatements::Where::Parenthesized};
    switch (operation) {
    case Insert:
        return statements.insert() + '\n';
    case Update:
        return statements.update() + '\n';
    case Replace:
        // Shares the text of the insert and differs in the verb, so Replace ignores keyCols just
        // as Insert does.
        return statements.insert("REPLACE") + '\n';
    case Delete:
        return statements.remove() + '\n';
    default:
        return {};
    }
}

bool ActionUpsertODBC::prepareRun()
{
    run = std::make_unique<UpsertRun>(*this);
    return false;
}

void ActionUpsertODBC::setRunFunction()
{
    setStep<&ActionUpsertODBC::upsertODBCRun>();
}

bool ActionUpsertODBC::upsertODBCRun()
{
    return run->step();
}

int ActionUpsertODBC::closeRun()
{
    // There may be no run to report on. The count and the leftovers belong to the run object, so
    // both are reported before the reset.
    if (run) {
        MainUI::LoggingInsert(LogInfo, this, QString("%1 Rows Processed").arg(run->rowsProcessed));
        // The comma operator discards what tellLeftBehind() gives and makes the lambda return 0.
        guarded([this] { return run->tellLeftBehind(), 0; });
    }
    run.reset();
    return 0;
}

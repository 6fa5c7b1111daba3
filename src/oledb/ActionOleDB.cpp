/*
 * Gives the shared OLE DB reader its two ways to reach a data source: a connection string kept in
 * the action's own element, or a connection looked up by name through the global parameters. The
 * constructors read the settings, saveContent() writes them back, and openSession() is called by
 * the base class when the first row is wanted.
 */
#include "oledb/ActionOleDB.h"

#include "connections/OleDBConnection.h"

#include <QTextStream>

namespace {

CatalogueEntry readerEntry(const char* name, ActionFactory create)
{
    return {.name = name,
            .create = create,
            .toolTip = "Use an OleDB connection to execute any SQL command",
            .helpPage = "5_2_3_generic_oledb_reader",
            .icon = "readDBOLEDB.svg",
            .tags = {"Common"},
            .keywords = {"in", "sql", "oledb", "import", "load", "input", "database"}};
}

const CatalogueEntry readOleDB = readerEntry("readOleDB", makeAction<ActionOleDB>);
const CatalogueEntry readOleDB2 = readerEntry("readOleDB2", makeAction<ActionOleDB2>);

} // namespace

// For subclasses that declare their own attributes, as ActionReadSAS does: calling
// readParameters() here would already register names such as "rowSetBufferSize" with the shared
// defaults.
ActionOleDB::ActionOleDB(const CatalogueEntry& entry, const XMLNode& node, GlobalParameters* parameters)
    : OleDBReader(entry, "ActionOleDB", node, parameters)
{
}

ActionOleDB::ActionOleDB(XMLNode node, GlobalParameters* parameters)
    : ActionOleDB(readOleDB, node, parameters)
{
    // Replaces the DatabaseReader kind that the base constructor has just set.
    kind = Kind::Operator;
    readParameters(node);
    connection = node.getChildNode("connection").getText();
}

void ActionOleDB::saveContent(QTextStream& out)
{
    // The leading ">" ends the start tag, so attributes must be written before this. The
    // connection string is escaped because it may hold characters such as "&" or "<".
    out << ">\n<connection>" << xmlEscaped(connection) << "</connection>\n";
    saveCode(out);
}

bool ActionOleDB::prepareRun()
{
    MainUI::addLog(LogWarning, "The readOleDB action is deprecated: Use the readOldDB2 action instead.");
    return OleDBReader::prepareRun();
}

bool ActionOleDB::openSession(ComPtr<IOpenRowset>& session, ComPtr<IDBInitialize>& dataSource)
{
    // True means failure here, so the result of refuseEmpty() can be returned directly.
    if (connection.isEmpty())
        return refuseEmpty("connection string");
    return openOleDBConnectionString(connection, globalParameters, session, "ReadOleDB", &dataSource);
}

ActionOleDB2::ActionOleDB2(XMLNode node, GlobalParameters* parameters)
    : OleDBReader(readOleDB2, "ActionOleDB2", node, parameters)
{
    readParameters(node);
    // Registered here because readParameters() covers only the attributes that both readers share.
    attributes.add("oledbName", oledbName);
}

void ActionOleDB2::saveContent(QTextStream& out)
{
    out << ">\n";
    saveCode(out);
}

bool ActionOleDB2::openSession(ComPtr<IOpenRowset>& session, ComPtr<IDBInitialize>& dataSource)
{
    if (oledbName.isEmpty())
        return refuseEmpty("oledb connection parameter");
    return openOleDBConnection(oledbName, globalParameters, session, "ReadOleDB2", &dataSource);
}

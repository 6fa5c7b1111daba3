/*
 * Serves a session's requests over one shared ODBC link: opening tables, making commands, listing
 * the schema and running transactions. Rowsets and commands get the link too, so the connection
 * outlives the session if they do. The transaction methods keep the link's flags in step with the
 * driver, changing them only once the driver has agreed.
 */
#include "odbcprovider/OdbcSession.h"

#include "odbcprovider/OdbcCatalogue.h"
#include "odbcprovider/OdbcCommand.h"
#include "odbcprovider/OdbcErrors.h"
#include "odbcprovider/OdbcRowset.h"
#include "odbcprovider/OdbcTableRowset.h"

namespace {

SQLULEN odbcLevelOf(ISOLEVEL isolation)
{
    switch (isolation) {
    case ISOLATIONLEVEL_READUNCOMMITTED:
        return SQL_TXN_READ_UNCOMMITTED;
    case ISOLATIONLEVEL_READCOMMITTED:
        return SQL_TXN_READ_COMMITTED;
    case ISOLATIONLEVEL_SERIALIZABLE:
        return SQL_TXN_SERIALIZABLE;
    default: // ODBC has no snapshot level; on PostgreSQL and MariaDB this one is that
        return SQL_TXN_REPEATABLE_READ;
    }
}

} // namespace

HRESULT OdbcSession::OpenRowset(IUnknown*, const DBID* table, const DBID*, IID wanted, unsigned setCount,
                                DBPROPSET*, IUnknown** rowset)
{
    *rowset = nullptr;
    // The name goes into the SQL text below, so it is first turned into the catalogue's spelling,
    // in quotes, where the table can be found.
    const QString name = tableInSql(link, fromOleText(table->pwszName));
    auto results = std::make_shared<OdbcResults>(link);
    // With property sets, the caller gets an `OdbcTableRowset`, which needs the columns but no
    // rows from this query. The condition is never true, so the result has a description and
    // nothing to fetch.
    HRESULT result = results->execute("SELECT * FROM " + name + (setCount > 0 ? " WHERE 1=0" : ""));
    if (FAILED(result))
        return result;
    DBROWCOUNT unused = 0;
    if (setCount == 0)
        return openFirstRowset(std::move(results), unused, wanted, rowset);
    // Fills in the columns that `rowsetColumnsOf` reads; before this call they are empty.
    result = results->advance();
    return FAILED(result)
               ? result
               : createObject<OdbcTableRowset>(wanted, rowset, link, name, rowsetColumnsOf(*results));
}

HRESULT OdbcSession::CreateCommand(IUnknown*, IID wanted, IUnknown** command)
{
    return createObject<OdbcCommand>(wanted, command, link);
}

HRESULT OdbcSession::GetRowset(IUnknown*, GUID schema, unsigned restrictionCount, const VARIANT* restrictions,
                               IID wanted, unsigned, DBPROPSET*, IUnknown** rowset)
{
    *rowset = nullptr;
    // Missing trailing restrictions stay null and restrict nothing, so a count of 0 lists
    // everything.
    const SchemaRestrictions restricted(restrictionCount, restrictions);
    if (schema == DBSCHEMA_TABLES) {
        std::vector<SchemaTable> tables;
        const HRESULT result = listTables(link, restricted, tables);
        return FAILED(result) ? result : createTablesRowset(tables, wanted, rowset);
    }
    if (schema == DBSCHEMA_COLUMNS) {
        std::vector<SchemaColumn> columns;
        const HRESULT result = listColumns(link, restricted, columns);
        return FAILED(result) ? result : createColumnsRowset(columns, wanted, rowset);
    }
    return raiseProviderError(E_INVALIDARG, "There is no such schema rowset.");
}

HRESULT OdbcSession::StartTransaction(ISOLEVEL isolation, unsigned, IUnknown*, unsigned*)
{
    OdbcConnection& connection = link->connection;
    // SQLite's transactions are all serializable, and its driver refuses any other level.
    const bool hasLevels = connection.driver().kind != OdbcDriver::Kind::SQLite;
    // The level comes first, since ODBC does not let it change while a transaction is open.
    // Turning autocommit off then makes the next statement begin one.
    if ((hasLevels &&
         !SQL_SUCCEEDED(SQLSetConnectAttrW(connection, SQL_ATTR_TXN_ISOLATION,
                                           odbcValue(odbcLevelOf(isolation)), SQL_IS_UINTEGER))) ||
        !SQL_SUCCEEDED(connection.setAutoCommit(false)))
        return raiseOdbcError(connection.diagnostics());
    // Set only after both calls have succeeded, so a refused level does not leave the link marked
    // as in a transaction.
    link->isInTransaction = true;
    return S_OK;
}

HRESULT OdbcSession::Commit(bool, XACTTC, unsigned)
{
    OdbcConnection& connection = link->connection;
    // After a rollback by the database, a commit would report success for rows that are gone. The
    // call fails instead and leaves the flags as they are.
    if (link->hasLostWork)
        return raiseOdbcError({lostWorkDiagnostic()});
    // The commit must come first: turning autocommit on would itself commit the open transaction.
    // If either call fails, the link still counts as in a transaction.
    if (!SQL_SUCCEEDED(connection.commit()) || !SQL_SUCCEEDED(connection.setAutoCommit(true)))
        return raiseOdbcError(connection.diagnostics());
    link->isInTransaction = link->hasUncommittedWork = false;
    return S_OK;
}

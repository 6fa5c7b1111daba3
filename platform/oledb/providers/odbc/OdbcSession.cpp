#include "odbcprovider/OdbcSession.h"

#include "odbcprovider/OdbcCatalogue.h"
#include "odbcprovider/OdbcCommand.h"
#include "odbcprovider/OdbcErrors.h"
#include "odbcprovider/OdbcRowset.h"

HRESULT OdbcSession::OpenRowset(IUnknown*, const DBID* table, const DBID*, IID wanted, unsigned setCount,
                                DBPROPSET*, IUnknown** rowset)
{
    *rowset = nullptr;
    if (setCount > 0)
        return raiseProviderError(DB_E_ERRORSOCCURRED, "A property of the rowset cannot be set.");
    auto results = std::make_shared<OdbcResults>(link);
    const HRESULT result =
        results->execute("SELECT * FROM " + tableInSql(link, fromOleText(table->pwszName)));
    DBROWCOUNT unused = 0;
    return FAILED(result) ? result : openFirstRowset(std::move(results), unused, wanted, rowset);
}

HRESULT OdbcSession::CreateCommand(IUnknown*, IID wanted, IUnknown** command)
{
    return createObject<OdbcCommand>(wanted, command, link);
}

HRESULT OdbcSession::GetRowset(IUnknown*, GUID schema, unsigned restrictionCount, const VARIANT* restrictions,
                               IID wanted, unsigned, DBPROPSET*, IUnknown** rowset)
{
    *rowset = nullptr;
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

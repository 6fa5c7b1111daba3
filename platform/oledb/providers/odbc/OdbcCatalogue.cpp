/*
 * Lists the tables and columns of an ODBC data source, and uses the table list to find how a name
 * must be spelt in SQL. Both listings run a catalogue query through the same helper, which reads
 * all rows as text and drops the unwanted ones; they then convert each row to a struct. The name
 * lookup lists every table on each call, and puts up with a failure of that.
 */
#include "odbcprovider/OdbcCatalogue.h"

#include "odbcapi/Catalogue.h"
#include "odbcprovider/OdbcErrors.h"
#include "odbcprovider/OdbcRowset.h"

#include <QSet>

namespace {

using Query = CatalogueQuery;

HRESULT readCatalogue(const std::shared_ptr<OdbcLink>& link, Query::Of subject,
                      const SchemaRestrictions& wanted, TextRows& rows)
{
    const Query query(link->connection, subject, wanted.catalog, wanted.schema, wanted.table,
                      wanted.typeOrColumn);
    OdbcResults results(link);
    // A catalogue call makes a result as an SQL text does, so it shares the error handling of
    // `OdbcResults`. `advance` must follow, since it fills the columns that `readTextRows` needs.
    HRESULT result = results.produce([&](OdbcStatement& statement) { return query.execute(statement); });
    if (FAILED(result) || FAILED(result = results.advance()))
        return result;
    if (const auto failure = readTextRows(results.statement.handle, results.columns, rows))
        return raiseOdbcError(*failure);
    query.keepWanted(rows);
    return S_OK;
}

} // namespace

HRESULT listTables(const std::shared_ptr<OdbcLink>& link, const SchemaRestrictions& restrictions,
                   std::vector<SchemaTable>& tables)
{
    TextRows rows;
    const HRESULT result = readCatalogue(link, Query::Of::Tables, restrictions, rows);
    for (const QStringList& row : rows)
        tables.push_back({row.value(Query::Catalog), row.value(Query::Schema), row.value(Query::Table),
                          row.value(Query::TableType)});
    return result;
}

HRESULT listColumns(const std::shared_ptr<OdbcLink>& link, const SchemaRestrictions& restrictions,
                    std::vector<SchemaColumn>& columns)
{
    TextRows rows;
    const HRESULT result = readCatalogue(link, Query::Of::Columns, restrictions, rows);
    for (const QStringList& row : rows) {
        const DBTYPE type = dbTypeOf(row.value(Query::DataType).toShort());
        // Only texts and byte strings have an octet length here. A missing, unreadable or zero
        // length gives 0 and then no value at all.
        const qint64 octets =
            type == DBTYPE_WSTR || type == DBTYPE_BYTES ? row.value(Query::OctetLength).toLongLong() : 0;
        columns.push_back({{row.value(Query::Catalog), row.value(Query::Schema), row.value(Query::Table)},
                           row.value(Query::ColumnName),
                           row.value(Query::Position).toInt(),
                           type,
                           octets > 0 ? std::optional(octets) : std::nullopt});
    }
    return result;
}

QString quotedName(const OdbcConnection& connection, QString name)
{
    // ODBC reports a blank where identifiers cannot be quoted, which trimming makes empty; the
    // name then stays bare. Otherwise a quote within the name is doubled: a"b becomes "a""b".
    const QString quote = connectionInfoText(connection, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    return quote.isEmpty() ? name : quote + name.replace(quote, quote + quote) + quote;
}

QString tableInSql(const std::shared_ptr<OdbcLink>& link, const QString& name)
{
    // Without a catalogue the name as it stands is still worth a try.
    std::vector<SchemaTable> tables;
    listTables(link, {0, nullptr}, tables);
    // A failed listing leaves an error object on the thread, which must not be taken for the error
    // of a later call.
    SetErrorInfo(0, nullptr);

    // As a set, it counts a name that occurs in several schemas once.
    QSet<QString> spellings;
    for (const SchemaTable& table : tables)
        if (table.name.toUpper() == name.toUpper())
            spellings.insert(table.name);
    // An exact match wins. With both Orders and orders in the catalogue, "orders" is quoted as it
    // is, but "ORDERS" fits two spellings and stays bare.
    if (spellings.contains(name))
        return quotedName(link->connection, name);
    return spellings.size() == 1 ? quotedName(link->connection, *spellings.begin()) : name;
}

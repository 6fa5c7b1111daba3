#include "odbcprovider/OdbcCatalogue.h"

#include "odbcprovider/OdbcErrors.h"
#include "odbcprovider/OdbcRowset.h"

#include <QSet>

namespace {

using TextRows = std::vector<QStringList>;

/// Calls SQLTables or SQLColumns, which take the same arguments, in the form that suits the driver.
template<class Narrow, class Wide>
SQLRETURN callCatalogue(OdbcStatement& statement, Narrow narrow, Wide wide, const QStringList& arguments)
{
    const auto call = [&](auto function, auto pointerTo) {
        const auto text = [&](int i) { return arguments[i].isNull() ? nullptr : pointerTo(i); };
        const auto length = [&](int i) { return SQLSMALLINT(arguments[i].isNull() ? 0 : SQL_NTS); };
        return function(statement, text(0), length(0), text(1), length(1), text(2), length(2), text(3),
                        length(3));
    };
    if (!statement.driver().needsUtf8Calls())
        return call(wide, [&](int i) { return odbcText(arguments[i]); });
    QByteArray bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = arguments[i].toUtf8();
    return call(narrow, [&](int i) { return reinterpret_cast<SQLCHAR*>(bytes[i].data()); });
}

/// All rows of a catalogue call, with a null text for NULL.
template<class Narrow, class Wide>
HRESULT readCatalogue(const std::shared_ptr<OdbcLink>& link, Narrow narrow, Wide wide,
                      const SchemaRestrictions& wanted, TextRows& rows)
{
    OdbcResults results(link);
    HRESULT result = results.produce([&](OdbcStatement& statement) {
        return callCatalogue(statement, narrow, wide,
                             {wanted.catalog, wanted.schema, wanted.table, wanted.typeOrColumn});
    });
    if (FAILED(result) || FAILED(result = results.advance()))
        return result;

    for (OdbcColumn& column : results.columns)
        column.kind = OdbcColumn::Kind::Text;
    OdbcResultReader reader(results.statement.handle, results.columns,
                            {.blockRows = 1, .minimumCharacters = 255});
    for (OdbcResultReader::Fetched fetched; (fetched = reader.fetch()) != OdbcResultReader::Fetched::End;) {
        if (fetched == OdbcResultReader::Fetched::Failed)
            return raiseOdbcError(reader.fetchDiagnostics());
        QStringList& row = rows.emplace_back();
        for (int i = 0; i < int(results.columns.size()); ++i) {
            const OdbcValue value = reader.value(i);
            row.append(QString(reinterpret_cast<const QChar*>(value.data), int(value.size / 2)));
        }
    }
    return S_OK;
}

/// ODBC takes a name as a pattern, in which '_' stands for any character. The name in the same letter case
/// wins; a driver that gives it only in another has a database that ignores case.
void keepRowsNamed(TextRows& rows, int column, const QString& name)
{
    if (name.isNull())
        return;
    const bool hasExact =
        std::ranges::any_of(rows, [&](const QStringList& row) { return row.value(column) == name; });
    std::erase_if(rows, [&](const QStringList& row) {
        return !row.value(column).isEmpty() &&
               row[column].compare(name, hasExact ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0;
    });
}

// The places of the columns in the results of SQLTables and SQLColumns.
enum { Catalog, Schema, Table, TableType, ColumnName = 3, DataType, OctetLength = 15, Position };

QString infoText(const OdbcConnection& connection, SQLUSMALLINT type)
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    SQLGetInfoW(connection, type, buffer, sizeof buffer - sizeof *buffer, &length);
    return fromOdbcText(buffer);
}

/// The rows of SQLTables or SQLColumns for the catalog, schema and table that are wanted.
template<class Narrow, class Wide>
HRESULT readRestricted(const std::shared_ptr<OdbcLink>& link, Narrow narrow, Wide wide,
                       SchemaRestrictions wanted, TextRows& rows)
{
    if (link->connection.driver().callsSchemasCatalogs()) {
        if (!wanted.schema.isNull())
            wanted.catalog = std::exchange(wanted.schema, {});
        // Without one it would list the tables of every database.
        if (wanted.catalog.isNull())
            wanted.catalog = infoText(link->connection, SQL_DATABASE_NAME);
    }
    const HRESULT result = readCatalogue(link, narrow, wide, wanted, rows);
    keepRowsNamed(rows, Catalog, wanted.catalog);
    keepRowsNamed(rows, Schema, wanted.schema);
    keepRowsNamed(rows, Table, wanted.table);
    return result;
}

QString quoted(const OdbcConnection& connection, QString name)
{
    const QString quote = infoText(connection, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    return quote.isEmpty() ? name : quote + name.replace(quote, quote + quote) + quote;
}

} // namespace

HRESULT listTables(const std::shared_ptr<OdbcLink>& link, const SchemaRestrictions& restrictions,
                   std::vector<SchemaTable>& tables)
{
    TextRows rows;
    const HRESULT result = readRestricted(link, SQLTables, SQLTablesW, restrictions, rows);
    for (const QStringList& row : rows)
        tables.push_back({row.value(Catalog), row.value(Schema), row.value(Table), row.value(TableType)});
    return result;
}

HRESULT listColumns(const std::shared_ptr<OdbcLink>& link, const SchemaRestrictions& restrictions,
                    std::vector<SchemaColumn>& columns)
{
    TextRows rows;
    const HRESULT result = readRestricted(link, SQLColumns, SQLColumnsW, restrictions, rows);
    keepRowsNamed(rows, ColumnName, restrictions.typeOrColumn);
    for (const QStringList& row : rows) {
        const DBTYPE type = dbTypeOf(row.value(DataType).toShort());
        const qint64 octets =
            type == DBTYPE_WSTR || type == DBTYPE_BYTES ? row.value(OctetLength).toLongLong() : 0;
        columns.push_back({{row.value(Catalog), row.value(Schema), row.value(Table)},
                           row.value(ColumnName),
                           row.value(Position).toInt(),
                           type,
                           octets > 0 ? std::optional(octets) : std::nullopt});
    }
    return result;
}

QString tableInSql(const std::shared_ptr<OdbcLink>& link, const QString& name)
{
    // Without a catalogue the name as it stands is still worth a try.
    std::vector<SchemaTable> tables;
    listTables(link, {0, nullptr}, tables);
    SetErrorInfo(0, nullptr);

    QSet<QString> spellings;
    for (const SchemaTable& table : tables)
        if (table.name.toUpper() == name.toUpper())
            spellings.insert(table.name);
    if (spellings.contains(name))
        return quoted(link->connection, name);
    return spellings.size() == 1 ? quoted(link->connection, *spellings.begin()) : name;
}

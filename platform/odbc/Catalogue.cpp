/*
 * Asks a driver for tables or columns by literal names and holds small results as texts.
 * `CatalogueQuery` settles the names when it is built, `execute` escapes them and makes the call,
 * and `readTextRows` fetches what the statement then offers. `keepWanted` comes last and drops
 * rows of other names; it expects the cells in the order of the result's columns.
 */
#include "odbcapi/Catalogue.h"

#include <algorithm>

namespace {

/// SQLTables and SQLColumns take the same arguments. Calls the form that suits the driver.
template<class Narrow, class Wide>
SQLRETURN callCatalogue(OdbcStatement& statement, Narrow narrow, Wide wide, const QStringList& arguments)
{
    // Both forms take the same arguments and differ only in the character type, which `pointerTo`
    // supplies. A null name becomes a null pointer with length 0; an empty one is passed as an
    // empty text.
    const auto call = [&](auto function, auto pointerTo) {
        const auto text = [&](int i) { return arguments[i].isNull() ? nullptr : pointerTo(i); };
        const auto length = [&](int i) { return SQLSMALLINT(arguments[i].isNull() ? 0 : SQL_NTS); };
        return function(statement, text(0), length(0), text(1), length(1), text(2), length(2), text(3),
                        length(3));
    };
    if (!statement.driver().needsUtf8Calls())
        return call(wide, [&](int i) { return odbcText(arguments[i]); });
    // The converted texts must live until the call returns, as it gets pointers into them.
    QByteArray bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = arguments[i].toUtf8();
    return call(narrow, [&](int i) { return reinterpret_cast<SQLCHAR*>(bytes[i].data()); });
}

/// The name in the same letter case wins; a driver that gives it only in another has a database that
/// ignores case.
void keepRowsNamed(TextRows& rows, int column, const QString& name)
{
    if (name.isNull())
        return;
    // For "Orders", rows "Orders" and "ORDERS" leave only the first; if "ORDERS" stands alone, it
    // stays.
    const bool hasExact =
        std::ranges::any_of(rows, [&](const QStringList& row) { return row.value(column) == name; });
    // A row without a value in this column stays, as from a database without schemas.
    std::erase_if(rows, [&](const QStringList& row) {
        return !row.value(column).isEmpty() &&
               row[column].compare(name, hasExact ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0;
    });
}

} // namespace

std::optional<OdbcDiagnostics> readTextRows(OdbcStatement& statement, OdbcColumns columns, TextRows& rows)
{
    // Taken now, because `columns` is moved into the reader below.
    const int count = int(columns.size());
    for (OdbcColumn& column : columns)
        column.kind = OdbcColumn::Kind::Text;
    OdbcResultReader reader(statement, std::move(columns), {.blockRows = 1, .minimumCharacters = 255});
    for (OdbcResultReader::Fetched fetched; (fetched = reader.fetch()) != OdbcResultReader::Fetched::End;) {
        if (fetched == OdbcResultReader::Fetched::Failed)
            return reader.fetchDiagnostics();
        QStringList& row = rows.emplace_back();
        for (int i = 0; i < count; ++i) {
            const OdbcValue value = reader.value(i);
            // The size is in bytes, two for each UTF-16 unit: 10 bytes make 5 units.
            row.append(QString(reinterpret_cast<const QChar*>(value.data), int(value.size / 2)));
        }
    }
    return std::nullopt;
}

QString connectionInfoText(const OdbcConnection& connection, SQLUSMALLINT type)
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    // The driver is told 510 of the 512 bytes, so the last unit stays zero and ends the text. If
    // it writes nothing, the result is empty.
    SQLGetInfoW(connection, type, buffer, sizeof buffer - sizeof *buffer, &length);
    return fromOdbcText(buffer);
}

CatalogueQuery::CatalogueQuery(const OdbcConnection& connection, Of subject, QString catalogName,
                               QString schemaName, QString table, QString typeOrColumn)
    : subject(subject), catalog(std::move(catalogName)), schema(std::move(schemaName)),
      table(std::move(table)), typeOrColumn(std::move(typeOrColumn)),
      escape(connectionInfoText(connection, SQL_SEARCH_PATTERN_ESCAPE))
{
    if (!connection.driver().callsSchemasCatalogs())
        return;
    // Such a driver expects the schema's name as the catalog: schema "sales" becomes catalog
    // "sales", and the schema then restricts nothing.
    if (!schema.isNull())
        catalog = std::exchange(schema, {});
    // Without one it would list the tables of every database.
    if (catalog.isNull())
        catalog = connectionInfoText(connection, SQL_DATABASE_NAME);
}

SQLRETURN CatalogueQuery::execute(OdbcStatement& statement) const
{
    // The catalog is an ordinary argument, not a pattern, so escapes would become part of its
    // name. The same holds for the table types below.
    QStringList arguments{catalog, pattern(schema), pattern(table)};
    if (subject == Of::Tables)
        return callCatalogue(statement, SQLTables, SQLTablesW, arguments << typeOrColumn);
    return callCatalogue(statement, SQLColumns, SQLColumnsW, arguments << pattern(typeOrColumn));
}

void CatalogueQuery::keepWanted(TextRows& rows) const
{
    keepRowsNamed(rows, Catalog, catalog);
    keepRowsNamed(rows, Schema, schema);
    keepRowsNamed(rows, Table, table);
    if (subject == Of::Columns)
        keepRowsNamed(rows, ColumnName, typeOrColumn);
}

QString CatalogueQuery::pattern(QString name) const
{
    if (escape.isEmpty())
        return name;
    // The escape itself is doubled first; later, that would also double the escapes put before '_'
    // and '%'. With '!' as the escape, "a!b_c" becomes "a!!b!_c".
    return name.replace(escape, escape + escape).replace('_', escape + '_').replace('%', escape + '%');
}

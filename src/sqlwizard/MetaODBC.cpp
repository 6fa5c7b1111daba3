/*
 * Answers catalogue questions over ODBC through one session, whose statement handle serves the
 * queries in turn. A query first passes renewStatement(), which allocates the handle again or
 * closes the connection. The statement is then executed and its columns are described, and where
 * rows are wanted readRows() fetches them as texts and resets the handle. A failure on this path
 * shows up as an empty column list, so the later steps need no error code.
 */
#include "connections/ODBCConnection.h"
#include "odbcapi/Catalogue.h"
#include "sqlwizard/MetaDB.h"

namespace {

const char* typeNameOf(const OdbcColumn& column)
{
    // A column whose reported size reaches this counts as long, even if its SQL type is not a long
    // one.
    constexpr SQLULEN smallestLongSize = 0xC700000;
    const SQLSMALLINT type = column.sqlType;
    // Tested before the SQL type, so a DECIMAL column that is held as a double is "Float" too.
    if (column.kind == OdbcColumn::Kind::Double)
        return "Float";
    // DECIMAL(10,2) gives "Decimal", NUMERIC(10,0) gives "Integer".
    if (type == SQL_DECIMAL || type == SQL_NUMERIC)
        return column.decimalDigits > 0 ? "Decimal" : "Integer";
    if (type == SQL_SMALLINT || type == SQL_INTEGER)
        return "Integer";
    const bool isLong =
        type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || column.size >= smallestLongSize;
    if (column.kind == OdbcColumn::Kind::Binary)
        return isLong ? "Blob" : "Binary";
    // Types without a case of their own, such as dates, end here too and are told apart by length
    // alone.
    return isLong ? "Text" : "VarChar";
}

class MetaODBC : public MetaDB {
public:
    MetaODBC(const QString& linkName, const GlobalParameters* parameters)
    {
        openODBCConnection(linkName, parameters, session);
    }

    void runQuery(const QString& sql) override
    {
        // Cleared before anything can fail, so that an empty or failing statement does not leave
        // the previous rows behind.
        clearResult();
        if (sql.isEmpty())
            return;
        const OdbcColumns columns = execute(sql);
        for (const OdbcColumn& column : columns)
            header.append(column.name);
        rows = readRows(columns);
    }

    DBColumns getColumns(const QString& catalog, const QString& schema, const QString& table) override
    {
        if (table.isEmpty())
            return {};
        // The "*" row is there before the query runs, so a failure still returns one row; a caller
        // sees from the size whether real columns follow.
        DBColumns columns{DBColumnInfo::allColumns()};
        if (!renewStatement())
            return columns;
        using Query = CatalogueQuery;
        // A catalogue is passed on only together with a schema; a catalogue alone is replaced by a
        // null string.
        const Query query(session.connection, Query::Of::Columns,
                          catalog.isEmpty() || schema.isEmpty() ? QString() : catalog,
                          schema.isEmpty() ? QString() : schema, table);
        TextRows found = readRows(columnsAfter(query.execute(session.statement)));
        query.keepWanted(found);
        for (const QStringList& row : found) {
            const QString size = row.value(Query::Size);
            columns.append({row.value(Query::ColumnName), row.value(Query::TypeName),
                            size.isEmpty() ? -1 : size.toInt()});
        }
        return columns;
    }

    DBColumns describeSQL(const QString& sql) override
    {
        DBColumns columns{DBColumnInfo::allColumns()};
        for (const OdbcColumn& column : execute(sql))
            columns.append({column.name, typeNameOf(column), int(column.size)});
        // The description is all that is needed, so the handle is reset without fetching a row.
        session.statement.reset();
        return columns;
    }

    bool isConnected() const override { return session.connection.isConnected(); }

private:
    /// A connection that gives no statement is closed for good.
    bool renewStatement()
    {
        if (isConnected() && !SQL_SUCCEEDED(session.statement.allocate(session.connection))) {
            displayODBCError("reAllocHSTMT", session.connection.diagnostics());
            closeODBCConnection(session);
        }
        return isConnected();
    }

    OdbcColumns execute(const QString& sql)
    {
        return renewStatement() ? columnsAfter(session.statement.execute(sql)) : OdbcColumns();
    }

    OdbcColumns columnsAfter(SQLRETURN executed) const
    {
        // SQL_SUCCESS_WITH_INFO counts as success here, whereas SQL_NO_DATA gives no columns.
        return SQL_SUCCEEDED(executed) ? describeColumns(session.statement).value_or(OdbcColumns())
                                       : OdbcColumns();
    }

    TextRows readRows(const OdbcColumns& columns)
    {
        TextRows found;
        if (!columns.empty())
            readTextRows(session.statement, columns, found);
        session.statement.reset();
        return found;
    }

    ODBCSession session;
};

} // namespace

std::unique_ptr<MetaDB> openMetaODBC(const QString& linkName, const GlobalParameters* parameters)
{
    return std::make_unique<MetaODBC>(linkName, parameters);
}

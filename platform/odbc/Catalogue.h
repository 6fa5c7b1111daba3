#pragma once

// The catalogue calls, and results that are small enough to be held as texts.

#include "odbcapi/Connection.h"
#include "odbcapi/ResultReader.h"

#include <QStringList>

/// A null text stands for NULL.
using TextRows = std::vector<QStringList>;

/// Reads all rows of the statement's result. After a failure, whose reason it returns, those so far.
std::optional<OdbcDiagnostics> readTextRows(OdbcStatement& statement, OdbcColumns columns, TextRows& rows);

QString connectionInfoText(const OdbcConnection& connection, SQLUSMALLINT type);

/// A call of SQLTables or SQLColumns for names that are meant literally. A null name restricts nothing.
struct CatalogueQuery {
    enum class Of { Tables, Columns };
    /// The places of the columns in their results.
    enum {
        Catalog,
        Schema,
        Table,
        TableType,
        ColumnName = 3,
        DataType,
        TypeName,
        Size,
        OctetLength = 15,
        Position
    };

    CatalogueQuery(const OdbcConnection& connection, Of subject, QString catalog, QString schema,
                   QString table, QString typeOrColumn = {});

    SQLRETURN execute(OdbcStatement& statement) const;
    /// Drops the rows of other names: not every driver honours an escape everywhere, or letter case.
    void keepWanted(TextRows& rows) const;

private:
    QString pattern(QString name) const;

    Of subject;
    QString catalog, schema, table, typeOrColumn;
    QString escape;
};

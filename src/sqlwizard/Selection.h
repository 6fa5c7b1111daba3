#pragma once

#include "sqlwizard/DBColumnInfo.h"

/// A table's name, unquoted, and how much of its place is written before it.
struct TableReference {
    enum Prefix { None, Schema, DatabaseAndSchema };

    /// Takes the parts that the text has; it may be qualified and quoted.
    void setQualifiedTableName(const QString& text);
    QString qualifiedTableName(const QString& quote) const;

    bool operator==(const TableReference&) const = default;

    QString name = {};
    QString schema = {};
    QString database = {};
    int prefix = Schema;
};

/// All that the wizard's SELECT statement says.
struct Selection {
    /// Empty without a table.
    QString generateSQL(const QString& quote) const;
    /// Reads a statement of the shape that `generateSQL` writes, and skips what it does not know. It returns
    /// the columns that the statement names, for `applyParsedColumns`, and leaves `columns` as they are.
    DBColumns parseSQL(const QString& text);

    bool operator==(const Selection&) const = default;

    TableReference table = {};
    QString label = {};
    DBColumns columns = {};
    bool groupByMode = false;
    bool useTop = false;
    QString topText = {};
    QString whereText = {};
    QString limitText = {};
};

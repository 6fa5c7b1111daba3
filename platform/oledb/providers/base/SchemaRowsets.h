#pragma once

// The rowsets that describe a data source's tables and columns.

#include "provider/Rowset.h"

#include <optional>

/// A null text is NULL, here and in `SchemaColumn`.
struct SchemaTable {
    QString catalog;
    QString schema;
    QString name;
    QString type = {};
};

struct SchemaColumn {
    SchemaTable table;
    QString name;
    int position;
    DBTYPE type;
    std::optional<qint64> octetLength; ///< of a text or a byte string
};

/// The arguments of `IDBSchemaRowset::GetRowset`. A null text restricts nothing.
struct SchemaRestrictions {
    SchemaRestrictions(unsigned count, const VARIANT* values);

    QString catalog;
    QString schema;
    QString table;
    QString typeOrColumn;
};

HRESULT createTablesRowset(const std::vector<SchemaTable>& tables, IID wanted, IUnknown** rowset);
HRESULT createColumnsRowset(const std::vector<SchemaColumn>& columns, IID wanted, IUnknown** rowset);

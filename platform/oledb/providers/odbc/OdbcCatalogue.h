#pragma once

#include "odbcprovider/OdbcLink.h"
#include "provider/SchemaRowsets.h"

HRESULT listTables(const std::shared_ptr<OdbcLink>& link, const SchemaRestrictions& restrictions,
                   std::vector<SchemaTable>& tables);
HRESULT listColumns(const std::shared_ptr<OdbcLink>& link, const SchemaRestrictions& restrictions,
                    std::vector<SchemaColumn>& columns);

QString quotedName(const OdbcConnection& connection, QString name);

/// How a statement names that table. A table of the catalogue, also one whose name comes in another letter
/// case, gets its true name in quotes. Any other name, such as a qualified one, is left to the database.
QString tableInSql(const std::shared_ptr<OdbcLink>& link, const QString& name);

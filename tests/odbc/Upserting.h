#pragma once

#include "support/Databases.h"

/// An upsertODBC that writes every column into the table t of the link "db".
inline QString upsert(const QString& attributes, const QString& content = {})
{
    return "<upsertODBC odbcname='db' writeAllColumns='1' " + attributes + "><table>t</table>" + content +
           "</upsertODBC>";
}

inline const QString keyedById = "<keyCols><item>id</item></keyCols>";

/// The columns "id", from `first` on, and "v".
inline Table numbered(int count, int first = 1)
{
    Table table{{"id:K", "v"}, {}};
    for (int id = first; id < first + count; ++id)
        table.rows.push_back({id, "v" + QString::number(id)});
    return table;
}

inline Row statusesOf(const RunResult& result)
{
    return result.table.rows.empty() ? Row() : result.table.column("ODBC_Status_1");
}

inline int countRows(TestDatabase& db, const QString& from = "t")
{
    return db.query("select count(*) from " + from).rows[0][0].text().toInt();
}

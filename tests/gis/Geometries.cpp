/*
 * Makes and reads test geometries with SQL that SpatiaLite evaluates in a work database opened for
 * each call. `hexOf`, `base64Of` and `evaluate` all go through `spatialValue`, which throws when
 * there is no value to return.
 */
#include "Geometries.h"

#include "gis/WorkDatabase.h"

QString spatialValue(const QString& expression)
{
    WorkDatabase database;
    SqliteStatement query;
    // If SpatiaLite is not available, the database does not open or the SQL is wrong, the
    // statement stays null and the one check below covers these cases.
    if (isSpatialiteAvailable() && database.open() == SQLITE_OK)
        prepareSqlite(query, database.get(), "select " + expression);
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW)
        throw std::runtime_error("SpatiaLite cannot evaluate " + expression.toStdString());
    return sqliteColumnText(query.get(), 0);
}

Value hexOf(const QString& wkt, int srid)
{
    return spatialValue(QString("hex(GeomFromText('%1',%2))").arg(wkt).arg(srid));
}

Value base64Of(const QString& wkt, int srid)
{
    return QString(QByteArray::fromHex(hexOf(wkt, srid).text().toLatin1()).toBase64());
}

Value evaluate(const Value& base64, const QString& expression)
{
    if (base64.isMissing())
        return missing;
    // An SQL blob literal takes hexadecimal digits, so the Base64 text is decoded and written
    // again.
    const QByteArray hex = QByteArray::fromBase64(base64.text().toLatin1()).toHex();
    return spatialValue(expression + " from (select x'" + hex + "' as g)");
}

Row evaluate(const Row& column, const QString& expression)
{
    Row values;
    for (const Value& cell : column)
        values.push_back(evaluate(cell, expression));
    return values;
}

QString square(double x, double y, double side)
{
    // The first corner comes again at the end, because a WKT ring must be closed.
    return QString("POLYGON((%1 %2, %3 %2, %3 %4, %1 %4, %1 %2))").arg(x).arg(y).arg(x + side).arg(y + side);
}

Table geometryTable(const Row& cells)
{
    Table table{{"Geometry"}, {}};
    for (const Value& cell : cells)
        table.rows.push_back({cell});
    return table;
}

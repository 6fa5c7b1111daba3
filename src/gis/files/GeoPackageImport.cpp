/*
 * Copies query rows into a new table and walks the bytes of each geometry before GeomFromGPB gets
 * to parse them. The table is created and the insert prepared inside one transaction, which is
 * committed after the last row. At the end, the geometries handed over are compared with those
 * stored, so that one which the parser turned down is reported and not silently dropped.
 */
#include "gis/files/GeoPackageImport.h"

#include "common/SqlText.h"

#include <QStringList>
#include <QtEndian>

namespace {

/// Walks through a GeoPackage geometry. SpatiaLite's parser trusts the counts in it.
class GeometryCheck {
public:
    GeometryCheck(const void* bytes, int size) : next(static_cast<const uchar*>(bytes)), left(size) {}

    /// With `evenIfEmpty`, also the body of one that is flagged empty.
    bool isSound(bool evenIfEmpty = false)
    {
        const uchar* header = take(8);
        if (!header || header[0] != 'G' || header[1] != 'P')
            return false;
        // Bytes of the envelope by its code in bits 1 to 3 of the flags: flags of 3 give code 1,
        // so 32 bytes. Codes 5 to 7 have no entry and are refused before the lookup.
        constexpr int envelopeSizes[] = {0, 32, 48, 48, 64};
        const int envelope = header[3] >> 1 & 7;
        isFlaggedEmpty = header[3] & 16;
        quint32 code = 0;
        return (isFlaggedEmpty && !evenIfEmpty) ||
               (envelope <= 4 && take(envelopeSizes[envelope]) && readCode(code) && readBody(code));
    }

    bool isEmpty() const { return isFlaggedEmpty || points == 0; }

private:
    /// A type code is one of these, plus 1000 for Z and 2000 for M.
    enum Type { Point = 1, Line, Polygon, MultiPoint, MultiLine, MultiPolygon, Collection };

    // Compares before it moves, so `next` stays within the bytes. A size of 0 succeeds, as for a
    // geometry without an envelope.
    const uchar* take(qint64 size)
    {
        if (size > left)
            return nullptr;
        left -= size;
        return std::exchange(next, next + size);
    }

    bool read(quint32& value)
    {
        const uchar* bytes = take(4);
        if (bytes)
            value = isLittleEndian ? qFromLittleEndian<quint32>(bytes) : qFromBigEndian<quint32>(bytes);
        return bytes;
    }

    // Each member brings its own byte order, which stays set after it. That is harmless to the
    // enclosing geometry, whose count is read before its members.
    bool readCode(quint32& code)
    {
        const uchar* order = take(1);
        if (!order || *order > 1)
            return false;
        isLittleEndian = *order;
        return read(code) && code < 4000 && code % 1000 >= Point && code % 1000 <= Collection;
    }

    bool readPoints(quint32 code, qint64 count)
    {
        // Indexed by the thousands of the code, which `readCode` keeps below 4: 1003 takes 24
        // bytes a point, 3003 takes 32. A 32-bit count times 32 fits in the 64-bit size.
        constexpr int pointSizes[] = {16, 24, 24, 32};
        points += count;
        return take(count * pointSizes[code / 1000]);
    }

    /// A line or ring of one vertex, a ring of one vertex twice and a part without vertices are read: every
    /// action takes them for malformed, as it would take them from any other source.
    bool readBody(quint32 code)
    {
        // A point has no count in the bytes, so 1 stands for it.
        quint32 count = 1;
        if (code % 1000 != Point && !read(count))
            return false;
        if (code % 1000 <= Line)
            return readPoints(code, count);
        // A huge count does not run long: every ring or member has to take bytes, and the first
        // that finds none left ends the loop.
        for (quint32 i = 0; i < count; ++i)
            if (!(code % 1000 == Polygon ? readRing(code) : readMember(code)))
                return false;
        return true;
    }

    bool readRing(quint32 code)
    {
        quint32 count = 0;
        return read(count) && count > 0 && readPoints(code, count);
    }

    bool readMember(quint32 whole)
    {
        // A member has the dimensions of the whole and is a point, line or polygon, so the
        // recursion goes one level deep. Outside a collection the codes differ by 3: 1006 accepts
        // only 1003.
        quint32 code = 0;
        return readCode(code) && code / 1000 == whole / 1000 && code % 1000 <= Polygon &&
               (whole % 1000 == Collection || whole - code == MultiPoint - Point) && readBody(code);
    }

    const uchar* next;
    qint64 left;
    bool isLittleEndian = true;
    bool isFlaggedEmpty = false;
    qint64 points = 0;
};

int indexOfColumn(sqlite3_stmt* query, const QString& name)
{
    for (int i = 0; i < sqlite3_column_count(query); ++i)
        if (sqlite3_stricmp(sqlite3_column_name(query, i), qUtf8Printable(name)) == 0)
            return i;
    return -1;
}

/// Creates the table. The insert's parameters are numbered as the query's columns are, from 1.
int prepareCopy(SqliteStatement& insert, sqlite3* database, sqlite3_stmt* features, int geometry,
                const QString& geometryColumn)
{
    QString columns;
    QString values;
    // The geometry moves to the end but keeps its parameter number: with it as the second of three
    // columns, the values are ?1, ?3 and GeomFromGPB(?2).
    for (int i = 0; i < sqlite3_column_count(features); ++i) {
        if (i == geometry)
            continue;
        const QString type = sqlite3_column_decltype(features, i);
        columns += sqlIdentifier(sqlite3_column_name(features, i)) + ' ' +
                   (type.isEmpty() ? "" : sqlIdentifier(type)) + ',';
        values += QString("?%1,").arg(i + 1);
    }
    const QString create = QString("BEGIN; CREATE TABLE %1(%2%3 BLOB)")
                               .arg(featureTable, columns, sqlIdentifier(geometryColumn));
    if (const int code = execSqlite(database, create))
        return code;
    return prepareSqlite(
        insert, database,
        QString("INSERT INTO %1 VALUES(%2GeomFromGPB(?%3))").arg(featureTable, values).arg(geometry + 1));
}

} // namespace

bool isSoundGeoPackageGeometry(const void* bytes, int size)
{
    return GeometryCheck(bytes, size).isSound(true);
}

QString importFeatures(sqlite3* database, sqlite3_stmt* features, const QString& geometryColumn)
{
    const int geometry = indexOfColumn(features, geometryColumn);
    if (geometry < 0 || geometryColumn.isEmpty())
        return "no such column: " + geometryColumn;
    SqliteStatement insert;
    if (prepareCopy(insert, database, features, geometry, geometryColumn))
        return sqlite3_errmsg(database);

    qint64 geometries = 0;
    int code = 0;
    for (qint64 row = 0; (code = sqlite3_step(features)) == SQLITE_ROW; ++row) {
        // The geometry is bound too; an empty one is replaced by NULL below, before the insert
        // runs.
        for (int i = 0; i < sqlite3_column_count(features); ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(features, i));
        const void* bytes = sqlite3_column_blob(features, geometry);
        GeometryCheck check(bytes, sqlite3_column_bytes(features, geometry));
        if (bytes && !check.isSound())
            return QString("the geometry on row %1 is damaged, or of a type that is not supported").arg(row);
        // Also true for a NULL value, which skipped the check and so has no points. A geometry
        // flagged empty, whose body was not walked, thus does not reach the parser.
        if (check.isEmpty())
            sqlite3_bind_null(insert.get(), geometry + 1);
        else
            ++geometries;
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return sqlite3_errmsg(database);
        sqlite3_reset(insert.get());
    }
    // The loop also ends when the query fails, and that message belongs to the query's own
    // connection.
    if (code != SQLITE_DONE)
        return sqlite3_errmsg(sqlite3_db_handle(features));
    if (execSqlite(database, "COMMIT"))
        return sqlite3_errmsg(database);

    // count() leaves out NULLs, which is what GeomFromGPB gives for bytes it cannot parse: 10
    // handed over and 8 counted make 2 lost.
    const qint64 lost =
        geometries -
        selectInteger(database,
                      QString("SELECT count(%1) FROM %2").arg(sqlIdentifier(geometryColumn), featureTable));
    return lost == 0 ? QString() : QString("%1 of its geometries cannot be read").arg(lost);
}

/*
 * Turns a geometry whose SRID the spatial tables lack into NULL, inside SQL. SQLite hands the
 * registered `KnownSrids` object to each call of the function, which reads the SRID from the
 * blob's header and asks the object about it. The answer is queried once for each SRID and then
 * remembered. The object must outlive every use of the function on that connection.
 */
#include "gis/KnownSrids.h"

#include "common/SqliteHandles.h"
#include "gis/SpatialiteBlob.h"

#include <QtEndian>

namespace {

namespace layout = spatialiteBlob;

/// The SRID of a SpatiaLite blob, in its normal or its short form; none for any other.
std::optional<int> sridOf(const unsigned char* blob, int size)
{
    // The size test comes first: it keeps both the last byte and the four bytes of the SRID within
    // the blob.
    if (!blob || size < int(layout::tinyHeaderSize) || blob[0] != layout::start ||
        blob[size - 1] != layout::end)
        return std::nullopt;
    switch (blob[1]) {
    case layout::littleEndian:
    case layout::tinyPointLittle:
        return qFromLittleEndian<qint32>(blob + 2);
    case layout::bigEndian:
    case layout::tinyPointBig:
        return qFromBigEndian<qint32>(blob + 2);
    default:
        return std::nullopt;
    }
}

void sridFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    auto* srids = static_cast<KnownSrids*>(sqlite3_user_data(context));
    sqlite3_value* geometry = arguments[0];
    const std::optional<int> srid =
        sqlite3_value_type(geometry) != SQLITE_BLOB
            ? std::nullopt
            : sridOf(static_cast<const unsigned char*>(sqlite3_value_blob(geometry)),
                     sqlite3_value_bytes(geometry));
    // A value that is no SpatiaLite blob passes through unchanged.
    if (!srid || (*srid == 0 && sqlite3_value_int(arguments[1])) || srids->isKnown(*srid))
        return sqlite3_result_value(context, geometry);
    sqlite3_result_null(context);
}

} // namespace

bool KnownSrids::isKnown(int srid)
{
    if (const auto found = known.constFind(srid); found != known.constEnd())
        return *found;
    // Zero and negative SRIDs count as unknown without a query. A blob of SRID 0 thus becomes NULL
    // unless the second argument allows it.
    const bool isKnown =
        srid > 0 &&
        selectInteger(database, QString("SELECT count(*) FROM spatial_ref_sys WHERE srid = %1").arg(srid)) >
            0;
    known.insert(srid, isKnown);
    if (!isKnown && !unknownMet)
        unknownMet = srid;
    return isKnown;
}

int registerSridFunction(sqlite3* database, KnownSrids* srids)
{
    return sqlite3_create_function_v2(database, "KnownSrid", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, srids,
                                      sridFunction, nullptr, nullptr, nullptr);
}

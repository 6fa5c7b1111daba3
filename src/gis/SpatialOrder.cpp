/*
 * Gives the rows of the work table new rowids, so that neighbours in space become neighbours in
 * the table. The centres of the boxes are read into memory, split recursively into compact groups,
 * and the rows are then moved in that order behind the highest rowid. Rows without a geometry are
 * not read and stay where they are.
 */
#include "gis/SpatialOrder.h"

#include "common/SqliteHandles.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The runs of rows around which the cache keeps a box.
constexpr std::size_t cacheBlock = 32;
constexpr std::size_t cachePage = 32 * cacheBlock;

struct Place {
    sqlite3_int64 rowid;
    // The sums of the lowest and highest coordinates, so twice the centre; the factor changes no
    // comparison.
    double x, y;
};

double extent(std::span<Place> places, double Place::*axis)
{
    const auto [lowest, highest] = std::ranges::minmax(places, {}, axis);
    return highest.*axis - lowest.*axis;
}

/// Halves the places across their longer side, between two pages or blocks, until a block is left.
void arrange(std::span<Place> places)
{
    if (places.size() <= cacheBlock)
        return;
    const std::size_t unit = places.size() > cachePage ? cachePage : cacheBlock;
    // Half is rounded up to whole units, so that only the last block can be short. With 100 places
    // the unit is 32 and half is 64; the parts of 64 and 36 then split into 32, 32, 32 and 4.
    const std::size_t half = (places.size() / 2 + unit - 1) / unit * unit;
    const auto axis = extent(places, &Place::x) > extent(places, &Place::y) ? &Place::x : &Place::y;
    std::ranges::nth_element(places, places.begin() + half, {}, axis);
    arrange(places.first(half));
    arrange(places.subspan(half));
}

bool readPlaces(sqlite3* database, std::vector<Place>& places)
{
    SqliteStatement query;
    int code =
        prepareSqlite(query, database,
                      "select rowid, MbrMinX(geometry)+MbrMaxX(geometry), "
                      "MbrMinY(geometry)+MbrMaxY(geometry) from tmp_poly where SRID(geometry) is not null");
    while (query && (code = sqlite3_step(query.get())) == SQLITE_ROW)
        places.push_back({sqlite3_column_int64(query.get(), 0), sqlite3_column_double(query.get(), 1),
                          sqlite3_column_double(query.get(), 2)});
    // Also true when the statement could not be prepared, as `code` then never becomes
    // SQLITE_DONE.
    return code != SQLITE_DONE;
}

bool moveToEnd(sqlite3* database, const std::vector<Place>& places)
{
    SqliteStatement move;
    if (prepareSqlite(move, database,
                      "update tmp_poly set rowid=(select max(rowid)+1 from tmp_poly) where rowid=?") ||
        execSqlite(database, "begin"))
        return true;
    // Each row goes just past the highest rowid: with rowids 1 to 100, the first place becomes 101
    // and the next 102.
    for (const Place& place : places) {
        sqlite3_bind_int64(move.get(), 1, place.rowid);
        if (sqlite3_step(move.get()) != SQLITE_DONE)
            return true;
        sqlite3_reset(move.get());
    }
    return execSqlite(database, "commit");
}

} // namespace

int putInSpatialOrder(sqlite3* database)
{
    std::vector<Place> places;
    if (readPlaces(database, places))
        return -1;
    arrange(places);
    // Up to 32 places fit in one block, where their order is of no use, so nothing is moved.
    return places.size() > cacheBlock && moveToEnd(database, places) ? -1 : int(places.size());
}

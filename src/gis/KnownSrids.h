#pragma once

// SpatiaLite looks the SRID of a geometry up in the spatial tables to project it or to measure it on the
// ellipsoid, and prints a complaint of its own for each geometry whose SRID is not there: a SRID that a blob
// carries, or that a setting gives, is checked before, once for each SRID.

#include <QHash>

#include <optional>

struct sqlite3;

/// The SRIDs of a database's spatial tables that its statements have met.
class KnownSrids {
public:
    explicit KnownSrids(sqlite3* database) : database(database) {}

    /// Whether the spatial tables hold it. Its rows 0 and -1 stand for an undefined system, to or from which
    /// SpatiaLite projects nothing.
    bool isKnown(int srid);

    /// The first row's SRID that `KnownSrid` found unknown, each SRID once; the caller takes it.
    std::optional<int> unknownMet;

private:
    sqlite3* const database;
    QHash<int, bool> known;
};

/// Gives the database the SQL function KnownSrid(g, undefinedAllowed): the blob g itself, or NULL where it is
/// a SpatiaLite blob whose SRID `srids` does not know. An undefined SRID of 0 is let through when
/// `undefinedAllowed` is true, as the measures on the ellipsoid take it for WGS 84. Returns SQLite's result
/// code.
int registerSridFunction(sqlite3* database, KnownSrids* srids);

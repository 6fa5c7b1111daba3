#pragma once

#include "system/SpatialiteLibrary.h"

#include <atomic>
#include <memory>

class ConnectorAction;
struct sqlite3;

/// The library's entry points. All but the first three are null when it was built without them.
struct SpatialiteApi {
    void* (*spatialite_alloc_connection)() = nullptr;
    void (*spatialite_init_ex)(sqlite3* database, const void* cache, int verbose) = nullptr;
    void (*spatialite_cleanup_ex)(const void* cache) = nullptr;
    int (*load_shapefile)(sqlite3* database, const char* path, const char* table, const char* charset,
                          int srid, const char* column, int coerce2d, int compressed, int verbose,
                          int spatialIndex, int* rows, char* message) = nullptr;
    int (*dump_shapefile)(sqlite3* database, const char* table, const char* column, const char* path,
                          const char* charset, const char* geometryType, int verbose, int* rows,
                          char* message) = nullptr;
    int (*gaiaSpatialite2GPKG)(sqlite3* from, const char* fromPath, sqlite3* to,
                               const char* toPath) = nullptr;
    int (*gaiaGPKG2Spatialite)(sqlite3* from, const char* fromPath, sqlite3* to,
                               const char* toPath) = nullptr;
    int (*load_shapefile_ex)(sqlite3* database, const char* path, const char* table, const char* charset,
                             int srid, const char* column, const char* geometryType, const char* keyColumn,
                             int coerce2d, int compressed, int verbose, int spatialIndex, int* rows,
                             char* message) = nullptr;

    void (*spatialite_set_silent_mode)(const void* cache) = nullptr;

    /// Set last: whoever sees it also sees the entries.
    std::atomic<bool> loaded = false;
};

/// The table of the process. Once loaded it stays so; after a failure the next caller tries again.
extern SpatialiteApi spatialite;

bool isSpatialiteLoaded(const SpatialiteApi& api);
/// Fills the table from the first of these libraries that is SpatiaLite. Reports nothing.
void loadSpatialite(SpatialiteApi& api, const QStringList& libraries = spatialiteLibraryCandidates());

/// Loads the library if need be, and says whether it is there.
bool isSpatialiteAvailable();
/// For `prepareRun`: true, with the run failed, when the library cannot be loaded.
bool requireSpatialite(ConnectorAction& action);

struct SpatialiteCleaner {
    void operator()(void* cache) const { spatialite.spatialite_cleanup_ex(cache); }
};
/// What SpatiaLite keeps for one connection. Declare it before the connection, which it must outlive.
using SpatialiteCache = std::unique_ptr<void, SpatialiteCleaner>;

/// Gives a connection the SpatiaLite functions. The library must be loaded.
[[nodiscard]] SpatialiteCache registerSpatialite(sqlite3* database);

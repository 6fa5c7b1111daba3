/*
 * Loads SpatiaLite at run time and prepares connections for it. The first library that exports the
 * three required functions fills a table of entry points shared by the process. Threads test its
 * `loaded` flag without a lock and take the mutex only to load. Connections are registered through
 * that table, so a successful load must come before.
 */
#include "gis/Spatialite.h"

#include "common/ConnectorAction.h"
#include "common/SqliteGuard.h"

#include <QLibrary>

#include <mutex>

SpatialiteApi spatialite;

namespace {

// Guards the filling of the table as well as the set-up of each connection.
std::mutex loaderMutex;

template<class Function>
void resolve(QLibrary& library, const char* name, Function& entry)
{
    // A name that the library does not export leaves a null entry, which must be tested before a
    // call.
    entry = reinterpret_cast<Function>(library.resolve(name));
}

bool isSpatialite(QLibrary& library)
{
    return library.resolve("spatialite_alloc_connection") && library.resolve("spatialite_init_ex") &&
           library.resolve("spatialite_cleanup_ex");
}

void fill(SpatialiteApi& api, QLibrary& library)
{
    resolve(library, "spatialite_alloc_connection", api.spatialite_alloc_connection);
    resolve(library, "spatialite_init_ex", api.spatialite_init_ex);
    resolve(library, "spatialite_cleanup_ex", api.spatialite_cleanup_ex);
    resolve(library, "load_shapefile", api.load_shapefile);
    resolve(library, "dump_shapefile", api.dump_shapefile);
    resolve(library, "gaiaSpatialite2GPKG", api.gaiaSpatialite2GPKG);
    resolve(library, "gaiaGPKG2Spatialite", api.gaiaGPKG2Spatialite);
    resolve(library, "load_shapefile_ex", api.load_shapefile_ex);
    resolve(library, "spatialite_set_silent_mode", api.spatialite_set_silent_mode);
    // The release store pairs with the acquire load in `isSpatialiteLoaded`, which makes the
    // pointers written above visible to other threads.
    api.loaded.store(true, std::memory_order_release);
}

} // namespace

bool isSpatialiteLoaded(const SpatialiteApi& api)
{
    return api.loaded.load(std::memory_order_acquire);
}

void loadSpatialite(SpatialiteApi& api, const QStringList& libraries)
{
    const std::lock_guard lock(loaderMutex);
    for (const QString& name : libraries) {
        // Destroying a QLibrary does not unload it, so the entries stay valid after the loop.
        QLibrary library(name);
        // Tested again under the lock, since another thread may have loaded the library meanwhile.
        // It also skips the remaining names after a success.
        if (isSpatialiteLoaded(api) || !library.load())
            continue;
        if (isSpatialite(library))
            fill(api, library);
        else
            library.unload();
    }
}

bool isSpatialiteAvailable()
{
    if (!isSpatialiteLoaded(spatialite))
        loadSpatialite(spatialite);
    return isSpatialiteLoaded(spatialite);
}

bool requireSpatialite(ConnectorAction& action)
{
    if (isSpatialiteAvailable())
        return false;
    return action.fail("\nERROR: Cannot load/find Spatialite engine:\nI am searching for '" +
                       spatialiteLibraryPath() +
                       "'.\nPlease install (or update) Additional GIS Components to access Spatialite first. "
                       "This can be done in the Advanced Parameters tab.\n");
}

SpatialiteCache registerSpatialite(sqlite3* database)
{
    // Owned from the start, so that it is released if a later step throws.
    SpatialiteCache cache(spatialite.spatialite_alloc_connection());
    if (!cache)
        throw std::bad_alloc();
    const std::lock_guard lock(loaderMutex); // it calls setlocale, which is for one thread at a time
    spatialite.spatialite_init_ex(database, cache.get(), 0);
    // GEOS's and RTTOPO's words on a geometry that an operation cannot take, which SpatiaLite would print
    // for each row, outside the log: such a result is missing, or an IsValid of 0.
    if (spatialite.spatialite_set_silent_mode)
        spatialite.spatialite_set_silent_mode(cache.get());
    sealRegistrations(database);
    return cache;
}

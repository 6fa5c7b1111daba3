/*
 * Gives the dynamic loader its candidates in order of preference; the full path comes first, but
 * only when a file exists there.
 */
#include "system/SpatialiteLibrary.h"

#include <QFile>

namespace {

// Not mod_spatialite.so, which lacks spatialite_init_ex.
constexpr char libraryName[] = "libspatialite.so.7";

} // namespace

QString spatialiteLibraryPath(const QString& applicationDir)
{
    return applicationDir + '/' + libraryName;
}

QStringList spatialiteLibraryCandidates()
{
    if (const QString path = spatialiteLibraryPath(); QFile::exists(path))
        return {path, libraryName};
    return {libraryName};
}

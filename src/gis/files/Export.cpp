#include "gis/files/Export.h"

#include "common/FilePatterns.h"
#include "common/SqlText.h"
#include "common/SqliteHandles.h"
#include "gis/files/DbfWriter.h"
#include "gis/files/LockedFiles.h"
#include "gis/files/Shapefile.h"
#include "gis/files/StagedFiles.h"
#include "host/StandardErrorToLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

bool failOnOld(GisAction& action, const QString& path, const QString& reason = {})
{
    return action.fail(QString("Error: cannot delete old '%1'.").arg(path) +
                       (reason.isEmpty() ? reasonOf(whyUnwritable(path)) : ' ' + reason));
}

bool failShapefile(GisAction& action, const QString& reason)
{
    return action.failUnlessStopped(QString("Could not save shp file (%1)").arg(reason));
}

/// Pages copied between two looks at the run's state.
constexpr int pagesPerCopyStep = 256;

/// The page size of an old SQLite file; 0 when there is none.
int pageSizeOf(const QString& path, LockWait& wait)
{
    SqliteDatabase old;
    if (openSqlite(old, path, SQLITE_OPEN_READONLY) != SQLITE_OK)
        return 0;
    wait.attach(old.get());
    return int(std::max<qint64>(selectInteger(old.get(), "PRAGMA page_size"), 0));
}

/// The copy is one transaction on the old file, which a stop before its end rolls back.
int copyPages(sqlite3* old, sqlite3* source, const GlobalParameters& run)
{
    sqlite3_backup* copy = sqlite3_backup_init(old, "main", source, "main");
    if (!copy)
        return sqlite3_errcode(old);
    int code = SQLITE_OK;
    while (run.isRunning() && (code = sqlite3_backup_step(copy, pagesPerCopyStep)) == SQLITE_OK) {
    }
    sqlite3_backup_finish(copy);
    return code;
}

/// An old GeoPackage takes the new content in place once no other connection is writing it: one that was
/// moved aside would take the rows that a process is writing into a file without a name. Null when there
/// is no old SQLite file; else the problem, empty when all went well or when the run was stopped, which
/// `replaced` tells apart.
std::optional<QString> copyIntoOldGeoPackage(const QString& staged, const QString& path, LockWait& wait,
                                             const GlobalParameters& run, bool& replaced)
{
    SqliteDatabase old;
    if (const QFileInfo file(path);
        !file.isFile() || file.isSymLink() || openSqlite(old, path, SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return std::nullopt;
    wait.attach(old.get());
    if (const int code = rollBackLeftJournal(old.get()); code != SQLITE_ROW)
        return code == SQLITE_NOTADB ? std::nullopt : std::optional(sqliteFailure(old.get()));
    SqliteDatabase source;
    if (const int code = openSqlite(source, staged, SQLITE_OPEN_READONLY); code != SQLITE_OK)
        return sqliteErrorText(code);
    if (!run.isRunning())
        return QString();
    const int code = copyPages(old.get(), source.get(), run);
    replaced = code == SQLITE_DONE;
    return replaced || !run.isRunning() ? QString() : sqliteFailure(old.get());
}

/// Why SpatiaLite could not write the new GeoPackage, which it does not say: it rolls back what SQLite has
/// already rolled back, which hides the error. The disk is tried for the room that the content takes.
QString whyNotConverted(sqlite3* file, sqlite3* content, const QString& name)
{
    if (const int error = sqlite3_system_errno(file); error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    const qint64 size =
        selectInteger(content, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    return whyFileCannotGrow(name, std::clamp<qint64>(size, 1 << 16, mostRoomTried));
}

/// Words a problem with files that SpatiaLite has written, which it does not check: the system's reason when
/// one of them was cut short.
QString withSystemReason(const QString& problem, const QString& base)
{
    for (const char* suffix : {".shp", ".shx"})
        if (const QString reason = whyFileCannotGrow(base + suffix); !reason.isEmpty())
            return QString("cannot write to '%1': %2").arg(base + suffix, reason);
    return problem;
}

/// SpatiaLite writes the y of a point with a measure in the place of its measure. The measures are put back
/// from the table, whose rows are the records in their order, in a file of such points.
QString putBackPointMeasures(sqlite3* database, const QString& base)
{
    constexpr int headerSize = 100, recordHeaderSize = 8, measureAt = recordHeaderSize + 20;
    constexpr int pointWithMeasure = 21;
    QFile shp(base + ".shp");
    if (!shp.open(QIODevice::ReadWrite))
        return QString("cannot write to '%1': %2").arg(shp.fileName(), shp.errorString());
    const qint64 size = shp.size();
    uchar* bytes = size > headerSize ? shp.map(0, size) : nullptr;
    if (!bytes || qFromLittleEndian<qint32>(bytes + 32) != pointWithMeasure)
        return {};
    SqliteStatement measures;
    if (prepareSqlite(measures, database, "SELECT ST_M(geometry) FROM main.tmp_poly ORDER BY rowid"))
        return sqlite3_errmsg(database);
    for (qint64 at = headerSize; at + recordHeaderSize <= size;
         at += recordHeaderSize + 2 * qint64(qFromBigEndian<quint32>(bytes + at + 4))) {
        if (sqlite3_step(measures.get()) != SQLITE_ROW)
            break;
        if (at + measureAt + 8 <= size &&
            qFromLittleEndian<qint32>(bytes + at + recordHeaderSize) == pointWithMeasure &&
            sqlite3_column_type(measures.get(), 0) != SQLITE_NULL)
            qToLittleEndian(sqlite3_column_double(measures.get(), 0), bytes + at + measureAt);
    }
    return shp.unmap(bytes) ? QString() : QString("cannot write to '%1'").arg(shp.fileName());
}

/// Writes the .shp, .shx and .prj files, and a .dbf file that is to be replaced.
QString writeShapes(sqlite3* database, const QString& base)
{
    // SpatiaLite overruns a buffer while it words why it cannot create a file with a long path.
    for (const char* suffix : {".shp", ".shx", ".dbf"})
        if (QFile file(base + suffix); !file.open(QIODevice::WriteOnly))
            return QString("cannot write to '%1': %2").arg(file.fileName(), file.errorString());

    // The view hides the table, and so the attributes, which SpatiaLite would round, drop or crash on.
    if (execSqlite(database, "CREATE TEMP VIEW tmp_poly AS SELECT geometry FROM main.tmp_poly"))
        return sqlite3_errmsg(database);
    SpatialiteMessage message{};
    int rows = 0;
    if (const StandardErrorToLog output; !spatialite.dump_shapefile(
            database, defaultWorkTable, "Geometry", base.toUtf8(), "UTF-8", "", 0, &rows, message.data()))
        return message[0] ? QString(message.data()).trimmed() : "SpatiaLite gave no reason";

    // It takes no notice of a full disk, or of a geometry that it leaves out.
    qint64 written = 0;
    if (const QString problem = problemWithShapes(base, written); !problem.isEmpty())
        return withSystemReason(problem, base);
    if (const QString problem = putBackPointMeasures(database, base); !problem.isEmpty())
        return problem;
    const qint64 wanted = selectInteger(database, "SELECT count(*) FROM main.tmp_poly");
    return written == wanted
               ? QString()
               : withSystemReason(
                     QString("only %1 of the %2 geometries were written").arg(written).arg(wanted), base);
}

void describeReferenceSystem(GisAction& action, sqlite3* file)
{
    if (execSqlite(
            file,
            "select gpkgInsertEpsgSRID(gg) from (select srs_id as gg from gpkg_geometry_columns limit 1)"
            " where gg not in (select srs_id from gpkg_spatial_ref_sys)"))
        action.warn("Warning: Could not insert EpsgSRID in Geopackage");
}

/// SpatiaLite's conversion pastes the table's name into its statements as it is.
bool isPlainName(const QString& name)
{
    return QRegularExpression(R"(\A[A-Za-z_]\w*\z)").match(name).hasMatch() &&
           !sqlite3_keyword_check(name.toLatin1(), name.size());
}

/// Gives the converted table its name. Its triggers know it by the old one, and no reader needs them.
int renameConverted(sqlite3* file, const QString& name)
{
    // Unlike the legacy form, the other one trips over the triggers of the metadata tables.
    QString sql = "PRAGMA legacy_alter_table = ON; BEGIN;"
                  "DELETE FROM gpkg_extensions WHERE table_name = 'tmp_poly';";
    for (const char* trigger : {"fgti", "fgtu", "fgsi", "fgsu"})
        sql += QString("DROP TRIGGER IF EXISTS %1_tmp_poly_geometry;").arg(trigger);
    for (const char* catalogue : {"gpkg_contents", "gpkg_geometry_columns"})
        sql += QString("UPDATE %1 SET table_name = %2 WHERE table_name = 'tmp_poly';")
                   .arg(catalogue, sqlLiteral(name));
    return execSqlite(file, sql + "ALTER TABLE tmp_poly RENAME TO " + sqlIdentifier(name) + "; COMMIT");
}

} // namespace

QString baseOf(const QString& path)
{
    const QString name = QDir::fromNativeSeparators(path);
    const int dot = name.lastIndexOf('.');
    return dot > name.lastIndexOf('/') ? name.left(dot) : name;
}

QString makeNamePlain(sqlite3* database, const QString& table)
{
    if (isPlainName(table))
        return table;
    execSqlite(database,
               QString("ALTER TABLE %1 RENAME TO tmp_poly;"
                       "UPDATE geometry_columns SET f_table_name = 'tmp_poly' WHERE f_table_name = lower(%2)")
                   .arg(sqlIdentifier(table), sqlLiteral(table)));
    return defaultWorkTable;
}

bool checkShapefileSettings(GisAction& action, const QString& path, const QString& charset)
{
    if (!spatialite.dump_shapefile)
        return failShapefile(action, "this SpatiaLite library cannot write shapefiles");
    const QString base = StagedFiles::pathOfSameLength(baseOf(path));
    for (const QString& problem : {problemWithCharset(charset), problemWithPath(base)})
        if (!problem.isEmpty())
            return failShapefile(action, problem);
    return false;
}

QStringList shapefileTargets(const QString& path)
{
    const QString base = baseOf(path);
    return {path, base + ".prj", base + ".dbf", base + ".shx", base + ".cpg", base + ".shp"};
}

bool exportShapefile(GisAction& action, sqlite3* database, const QString& path, const QString& charset,
                     bool& replaced)
{
    if (selectInteger(database,
                      "SELECT count(*) FROM geometry_columns WHERE geometry_type % 1000 BETWEEN 1 AND 6") < 1)
        return failShapefile(action, "it needs points, lines or polygons, all of one type and one SRID; " +
                                         geometriesOf(database, defaultWorkTable));
    const QString base = baseOf(path);
    const QStringList targets = shapefileTargets(path);
    if (const QString old = StagedFiles::irreplaceable(targets); !old.isEmpty())
        return failOnOld(action, old);

    const StagedFiles staged(base);
    if (!staged.problem().isEmpty())
        return failShapefile(action, QString("cannot write to '%1': %2").arg(path, staged.problem()));
    const QString newBase = staged.path(base);
    QString problem = writeShapes(database, newBase);
    if (problem.isEmpty()) {
        SqliteStatement rows;
        problem = prepareSqlite(rows, database, "SELECT * FROM main.tmp_poly")
                      ? sqlite3_errmsg(database)
                      : writeDbf(action, rows.get(), newBase, charset);
    }
    // What was read back by the folder's name may be another folder's, in which the files were not written.
    if (const QString replaced = staged.replacement(); !problem.isEmpty() && !replaced.isEmpty())
        return failShapefile(action, QString("cannot write to '%1': %2").arg(path, replaced));
    // The messages name the files that the user knows, not their staged forms.
    if (!problem.isEmpty())
        return failShapefile(action, problem.replace(newBase, base));
    bool isOld = false;
    const QString unmoved = staged.replace(targets, isOld, replaced, *action.globalParameters);
    return !unmoved.isEmpty() &&
           (isOld ? failOnOld(action, unmoved, staged.reason())
                  : failShapefile(action, QString("cannot write to '%1': %2").arg(unmoved, staged.reason())));
}

bool exportGeoPackage(GisAction& action, sqlite3* database, const QString& table, const QString& path,
                      const QString& shownName, bool& replaced)
{
    const auto cannotWrite = [&](int number, const QString& reason = {}) {
        return action.failUnlessStopped(
            QString("Error(%1): cannot write to file '%2'.").arg(QString::number(number), shownName) +
            reason);
    };
    if (!spatialite.gaiaSpatialite2GPKG)
        return cannotWrite(2, " This SpatiaLite library cannot write GeoPackages.");
    const QString plainName = isPlainName(table) ? table : defaultWorkTable;
    if (selectInteger(database, "SELECT count(*) FROM geometry_columns WHERE f_table_name = lower(" +
                                    sqlLiteral(plainName) + ')') < 1)
        return cannotWrite(2, " It needs geometries, all of one type and one SRID; " +
                                  geometriesOf(database, sqlIdentifier(plainName)) + '.');
    if (!StagedFiles::irreplaceable({path}).isEmpty())
        return failOnOld(action, path);

    const StagedFiles staged(path);
    const QString name = QDir::fromNativeSeparators(staged.path(path));
    // The Part's file name is the one that was given: the whole one and the reason follow it.
    const auto named = [&](const QString& reason) {
        return QString(" '%1': %2").arg(QFileInfo(path).absoluteFilePath(), reason);
    };
    const auto cannotOpen = [&](const QString& reason) { return cannotWrite(1, named(reason)); };
    if (!staged.problem().isEmpty())
        return cannotOpen(staged.problem());
    WorkDatabase file;
    if (const int code = file.open(name); code != SQLITE_OK)
        return cannotOpen(sqliteErrorText(code));
    // SQLite copies into a file in WAL mode only pages of its own size, which no other connection lets it
    // change: the new file is made with the old one's.
    LockWait wait(*action.globalParameters);
    if (const int pageSize = QFileInfo(path).isFile() ? pageSizeOf(path, wait) : 0; pageSize > 0)
        execSqlite(file.get(), QString("PRAGMA page_size = %1").arg(pageSize));
    bool converted = false;
    {
        const StandardErrorToLog output;
        converted = spatialite.gaiaSpatialite2GPKG(database, ":memory:", file.get(), name.toUtf8());
    }
    if (!converted || (plainName != table && renameConverted(file.get(), table))) {
        const QString replacement = staged.replacement();
        const QString reason =
            replacement.isEmpty() ? whyNotConverted(file.get(), database, name) : replacement;
        file.close();
        return cannotWrite(2, reason.isEmpty() ? reason : named(reason));
    }
    describeReferenceSystem(action, file.get());
    file.close();
    // SpatiaLite and the copy open the new file by its folder's name: another folder put there holds another
    // file, or none.
    if (const QString replacement = staged.replacement(); !replacement.isEmpty())
        return cannotWrite(2, named(replacement));
    if (const auto problem = copyIntoOldGeoPackage(name, path, wait, *action.globalParameters, replaced))
        return !problem->isEmpty() && cannotWrite(2, named(*problem));
    bool isOld = false;
    const QString unmoved = staged.replace({path}, isOld, replaced, *action.globalParameters);
    return !unmoved.isEmpty() &&
           (isOld ? failOnOld(action, unmoved, staged.reason()) : cannotWrite(2, named(staged.reason())));
}

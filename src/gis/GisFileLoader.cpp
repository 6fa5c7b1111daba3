/*
 * Loads files one after another into a private database and hands on their rows one by one. step
 * reads from the open statement; when that runs out, openNextFile takes the next name from the
 * pattern or the input pin, empties the database and calls loadFile. There the derived class
 * copies the file into a table through importFile, and the table is reprojected if asked and
 * selected from. The state lives in Run, from prepareRun to closeRun. A file that fails goes to
 * refuseFile, which fails the run or only warns.
 */
#include "gis/GisFileLoader.h"

#include "common/FilePatterns.h"
#include "common/SqlText.h"
#include "gis/files/SqliteRowReader.h"
#include "host/StandardErrorToLog.h"

#include <QDir>

namespace {

// The UPDATE in reproject has this number written out, so the two must change together.
constexpr int wgs84 = 4326;

/// Replaces the geometries by flat ones in WGS 84. Returns why that cannot be done for all of them.
QString reproject(sqlite3* database, const QString& table, const QString& column, int srid)
{
    // count of a column leaves out NULLs. It must be taken before the UPDATE, which turns
    // geometries that cannot be computed into NULL.
    const qint64 present = selectInteger(database, QString("SELECT count(%1) FROM %2").arg(column, table));
    // The work database starts without reference systems, so both ends of the projection are added
    // here, unless an earlier file already did.
    for (int needed : {srid, wgs84})
        execSqlite(database,
                   QString("SELECT InsertEpsgSrid(%1) WHERE %1 NOT IN (SELECT srid FROM spatial_ref_sys)")
                       .arg(needed));
    if (execSqlite(
            database,
            QString("UPDATE %2 SET %1 = Transform(CastToXY(GeometryInReach(%1)), 4326)").arg(column, table)))
        return sqlite3_errmsg(database);

    // A point outside the domain of its projection comes out infinite; one that cannot be computed, NULL.
    const qint64 sound = selectInteger(
        database, QString("SELECT count(*) FROM %2 WHERE MbrMaxX(%1) < 1e300").arg(column, table));
    // Neither NULL nor infinity passes the comparison with 1e300. With 10 geometries before and 8
    // sound ones after, the message speaks of 2; rows that had no geometry at first count in
    // neither.
    if (sound == present)
        return {};
    return QString("%1 of its geometries cannot be reprojected from SRID %2").arg(present - sound).arg(srid);
}

} // namespace

// Members are destroyed from the last to the first, so the statement `rows` goes before the
// database that it reads.
struct GisFileLoader::Run {
    SqliteRowReader reader;
    bool hasBegun = false;
    QStringList files = {}; ///< those of the pattern that are still to be read
    // Set from the first input row; it stays -1 when the names come from the pattern.
    int fileNameIndex = -1;
    WorkDatabase database = {};
    QString table = {}; ///< the last file's
    SqliteStatement rows = {};
};

GisFileLoader::GisFileLoader(const CatalogueEntry& entry, const XMLNode& node, GlobalParameters* parameters)
    : GisAction(entry, entry.name, node, parameters)
{
    kind = Kind::FileReader;
    attributes.add("fileName", fileName).file();
    attributes.add("mode", mode, FromFileName).within(FromFileName, FromInputPin);
}

// Defined here because deleting Run needs its full type, which the header only declares.
GisFileLoader::~GisFileLoader() = default;

bool GisFileLoader::prepareRun()
{
    if (GisAction::prepareRun())
        return true;
    const std::optional<FloatFormat> format = FloatFormat::parse(castSettings.floatToString);
    if (!format)
        return fail(FloatFormat::refusal(getName(), castSettings.floatToString));
    // Made after the checks, so a refused run has none. Only the reader is given values; the other
    // members keep their defaults.
    run.reset(new Run{{*this, *getOutputRowForOutputPin(0), castSettings, *format}});
    return false;
}

int GisFileLoader::closeRun()
{
    run.reset();
    return 0;
}

bool GisFileLoader::step()
{
    // A statement that is still open is read on; the next file is opened only when there is none.
    while (run->rows || openNextFile()) {
        const int code = sqlite3_step(run->rows.get());
        if (code == SQLITE_ROW) {
            if (run->reader.convertRow(run->rows.get()))
                return true;
            setRowReadyForOutput(0);
            return false;
        }
        // Without its statement the loop moves on to the next file, and SQLite can drop the table,
        // which it refuses while a query still reads it.
        run->rows.reset();
        if (code != SQLITE_DONE)
            refuseFile((allowError ? "Warning" : "Error") +
                       (": error in database operation:" + sqliteErrorText(code)));
    }
    return true;
}

/// Returns whether there are rows to read.
bool GisFileLoader::openNextFile()
{
    QString path;
    const OneRow* input = nullptr;
    // The order matters: a stop is noticed between files, and the database is opened or emptied
    // only once there is a file to load.
    while (isRunning() && nextFileName(path, input) && !readyWorkDatabase()) {
        const QString problem = loadFile(path, input);
        if (problem.isEmpty())
            return true;
        // loadFile may fail after it has prepared the statement, and step would then read rows of
        // a refused file.
        run->rows.reset();
        refuseFile(problem);
    }
    return false;
}

bool GisFileLoader::nextFileName(QString& path, const OneRow*& input)
{
    // True once in a run: the pattern is expanded, or the input columns are looked up, for the
    // first file only.
    const bool isFirst = !std::exchange(run->hasBegun, true);
    if (mode == FromFileName) {
        if (isFirst)
            run->files = filesMatching(expandFile(fileName));
        if (run->files.isEmpty())
            return false;
        path = run->files.takeFirst();
        return true;
    }
    input = getNextRowFromInPin(0);
    // False also stands for a failed run here, as the caller has no file to read in either case.
    if (!input || (isFirst && findInputColumns(*input)))
        return false;
    path = expandDataFile(input->col(run->fileNameIndex));
    return true;
}

bool GisFileLoader::findInputColumns(const OneRow& row)
{
    return findInputColumn(run->fileNameIndex, row, fileNameCol, "filename", "fileNameCol");
}

bool GisFileLoader::findInputColumn(int& index, const OneRow& row, const QString& name, const char* role,
                                    const char* setting)
{
    index = row.getIndexOfColumn(name);
    return index < 0 && fail(QString("Could not find the %1 column '%2'").arg(role, name) + '.' +
                             columnsOf(row, name, setting));
}

QString GisFileLoader::unnamedFile() const
{
    return mode == FromFileName ? QString("no file is named: fileName='%1' is empty").arg(fileName)
                                : QString("no file is named: the column '%1' is empty").arg(fileNameCol);
}

/// Setting a work database up took longer than loading a small file: one serves all the files, and a file
/// leaves its table and nothing else in it.
bool GisFileLoader::readyWorkDatabase()
{
    if (sqlite3* database = run->database.get()) {
        // One that failed half-way leaves its transaction open, and its geometry column registered.
        if (!sqlite3_get_autocommit(database))
            execSqlite(database, "ROLLBACK");
        // Returns true only if there is a table and removing it fails. The name is left empty by a
        // file that failed before it had a table, and nothing needs dropping then.
        // geometry_columns is searched in lower case, while the table is dropped under its own
        // name.
        return !run->table.isEmpty() &&
               execSqlite(database, QString("DELETE FROM geometry_columns WHERE f_table_name = %1;"
                                            "DROP TABLE IF EXISTS %2")
                                        .arg(sqlLiteral(run->table.toLower()), sqlIdentifier(run->table))) &&
               failUnlessStopped(QString("Could not empty the work database: ") + sqlite3_errmsg(database));
    }
    if (openWorkDatabase(run->database, Metadata::None))
        return true;
    // Filling in all the reference systems would cost more than loading a small file.
    return execSqlite(run->database.get(), "SELECT InitSpatialMetadata(1, 'NONE');") &&
           failUnlessStopped("Could not init spatial metadata(1)");
}

QString GisFileLoader::loadFile(const QString& path, const OneRow* input)
{
    sqlite3* database = run->database.get();
    namePhase("reading '" + QFileInfo(path).fileName() + "'");
    Layer layer;
    layer.fileName = path;
    QString problem;
    {
        const QuietOnceStopped quiet(*globalParameters);
        problem = importFile(layer, database, input);
    }
    // Kept before the problem is looked at, so that a table left by a failed import is dropped
    // before the next file.
    run->table = layer.table;
    if (!problem.isEmpty())
        return problem;

    if (reprojection && layer.srid != wgs84) {
        const QString column =
            layer.geometryColumn.isEmpty() ? "geometry" : sqlIdentifier(layer.geometryColumn);
        if (const QString reason = reproject(database, layer.table, column, layer.srid); !reason.isEmpty())
            return message(Problem::Reprojection, layer.fileName, reason);
    }
    if (prepareSqlite(run->rows, database, "select * from " + layer.table))
        return message(Problem::Selection, layer.fileName, sqlite3_errmsg(database));
    // The geometry is one of the columns, so a table with only that has no data: an id and a
    // geometry pass, a geometry alone does not.
    if (sqlite3_column_count(run->rows.get()) <= 1)
        return message(Problem::NoData, layer.fileName, {});
    return run->reader.setupColumns(run->rows.get(), layer.fileName, layer.geometryColumn);
}

/// Fails the run, unless `allowError` lets it go on with the next file.
void GisFileLoader::refuseFile(const QString& problem)
{
    if (!allowError) {
        failUnlessStopped(problem);
    } else if (isRunning()) {
        // Logged only while the run goes on, since after a stop the error may be no more than the
        // interruption.
        MainUI::addLog(LogError, problem);
        hasWarning = true;
    }
}

/*
 * Writes the rows that come in to a shapefile, a GeoPackage or a web page, and passes them on to
 * output pin 0. For the first two, the rows gather in one transaction of a work database, and
 * exportTable makes the file from it when the input has ended; for a page, each geometry goes to
 * WebMapPage as it comes. firstStep builds a new Run and sets it up from the first row, step takes
 * the later rows and then finishes. Both return true when the work is over, by failure or at the
 * end. `hasReplaced` outlives the Run, for closeRun's warning.
 */
#include "gis/ActionSaveShape.h"

#include "common/SqlText.h"
#include "gis/KnownSrids.h"
#include "gis/files/Export.h"
#include "gis/files/FieldNames.h"
#include "gis/files/StagedFiles.h"
#include "gis/files/WebMapPage.h"

#include <QDir>
#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "saveShapeGIS",
    .create = makeAction<ActionSaveShape>,
    .toolTip = "Save Shape files",
    .helpPage = "5_10_9_save_and_view_shapes",
    .icon = "saveShape.svg",
    .tags = {gisTag},
    .keywords = {"output", "save", "gis", "shp", "shape", "point", "coordinate"},
};

/// The columns in the order of their parameters, on which users' statements rely: keys, numbers, texts.
QVector<int> inParameterOrder(QVector<int> columns, const OneRow& row)
{
    // Columns 0 to 3 of the types text, 'F', 'K' and 'F' come out as 2, 1, 3, 0: the sort is
    // stable, so columns of one group keep the order they had.
    std::ranges::stable_sort(columns, {}, [&](int column) {
        const char type = row.getMetaType(column).type;
        return type == 'K' ? 0 : type == 'F' ? 1 : 2;
    });
    return columns;
}

void bindAttribute(sqlite3_stmt* statement, int parameter, char type, Cell cell)
{
    // A reset keeps the values bound for the last row, so a missing cell has to overwrite its own
    // with null.
    if (isMissingCell(type, cell)) {
        sqlite3_bind_null(statement, parameter);
    } else if (type == 'K') {
        sqlite3_bind_int64(statement, parameter, cellKey(cell));
    } else if (type == 'F') {
        sqlite3_bind_double(statement, parameter, cellDouble(cell));
    } else {
        const CellText text(cell);
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy: the text has to stay in
        // place until insertRow has stepped the statement.
        sqlite3_bind_text16(statement, parameter, text.units, text.byteCount(), SQLITE_STATIC);
    }
}

} // namespace

// What lasts for one run: firstStep makes it and closeRun drops it. Members are destroyed from the
// last to the first, so the statement is finalized before its database closes.
struct ActionSaveShape::Run {
    explicit Run(ActionSaveShape& action) : binder(action, action.logLabel) {}

    GeometryBinder binder;
    WorkDatabase database;
    SqliteStatement statement; ///< inserts a row, or turns a blob into the page's text
    int geometryIndex = -1;
    // Entry i is bound to parameter i + 1, and the geometry follows as parameter size() + 1. Stays
    // empty for a web page.
    QVector<int> parameters; ///< the input column of each attribute parameter
    // Counts from 0 and goes up after a row is handled, so messages call the first row 0.
    qint64 rowIndex = 0;
    GeometryBuffer pageBuffer;
    WebMapPage page;
    /// Of the page's blobs, which are projected to WGS 84.
    std::unique_ptr<KnownSrids> srids{};
    CappedWarning sridWarnings{"SaveShape: Some more SRIDs that SpatiaLite does not know won't be reported"};
};

ActionSaveShape::ActionSaveShape(XMLNode node, GlobalParameters* parameters)
    : GisAction(catalogueEntry, "SaveShape", node, parameters), selectedColumns(fromXMLSL(node))
{
    kind = Kind::Writer;
    attributes.add("fileName", fileName).file();
    attributes.add("outputMode", outputMode, Shapefile);
    attributes.add("outputAllColumns", outputAllColumns, true);
    attributes.add("errMgt", errMgt, false);
    attributes.add("debug", debug, false);
    attributes.add("userInsert", userInsert, false);
    attributes.add("userMakeGeom", userMakeGeom, false);
    attributes.add("createDir", createDir, false);
    attributes.add("geometryFormat", geometryFormat, Base64Format);
    attributes.add("geometryCol", geometryCol, "Geometry");
    attributes.add("SRID", SRID, "4326");
    attributes.add("charset", charset, "utf-8");
    attributes.add("tableName", tableName, "tmp_poly");
    attributes.add("userInsertSQL", userInsertSQL);
    attributes.add("userMakeGeomSQL", userMakeGeomSQL);
}

ActionSaveShape::~ActionSaveShape() = default;

// The base class writes the element when no columns are selected. Otherwise the start tag is
// closed here and the list becomes the element's content, from which the constructor reads it
// back.
void ActionSaveShape::saveContent(QTextStream& out)
{
    if (selectedColumns.isEmpty())
        return GisAction::saveContent(out);
    out << ">\n  ";
    toXML(selectedColumns, out);
    out << "\n  </saveShapeGIS>\n";
}

// Runs more than once: step calls it at the end of the input, and the host later. While
// isRunning() holds, `hasReplaced` is kept for the later call.
int ActionSaveShape::closeRun()
{
    run.reset();
    // The host closes the action once the run has ended; the stop may have come after the files took
    // their places.
    if (hasReplaced && !isRunning()) {
        hasReplaced = false;
        warn(stoppedAfterReplacing(expandFile(fileName)));
    }
    return 0;
}

bool ActionSaveShape::prepareRun()
{
    // The flag belongs to the action and not to the Run, so it would carry over from an earlier
    // run.
    hasReplaced = false;
    return GisAction::prepareRun();
}

bool ActionSaveShape::firstStep()
{
    run = std::make_unique<Run>(*this);
    recoverUnfinished();
    if (openWorkDatabase(run->database, Metadata::Advanced))
        return true;
    const OneRow* row = getNextRowFromInPin(0);
    if (!row) {
        takeColumnsOfInPin(0);
        // An input without rows leaves the old file, which the user may take for the new one.
        if (isRunning())
            warn(QString("Warning in SaveShape: no row came in, and so nothing was written to '%1'.")
                     .arg(expandFile(fileName)) +
                 (QFileInfo::exists(expandFile(fileName)) ? " The file there is as it was." : ""));
        return true;
    }
    // The geometry column must be known first, because chooseAttributes leaves it out of the
    // attributes.
    if (findGeometryColumn(run->geometryIndex, *row, geometryCol, "geometryCol") ||
        (outputMode == WebPage ? openPage() : openTable(*row)))
        return true;
    setStep<&ActionSaveShape::step>();
    return handleRow(*row);
}

/// A process that ended while it put a file set here in place leaves it to be made whole.
void ActionSaveShape::recoverUnfinished()
{
    const QString path = expandFile(fileName);
    if (!QDir::isAbsolutePath(path))
        return;
    const QStringList set =
        outputMode == WebPage || outputMode == GeoPackage ? QStringList{path} : shapefileTargets(path);
    for (const QString& left : StagedFiles::recover(set, *globalParameters))
        warn("Warning in SaveShape: " + left + '.');
}

bool ActionSaveShape::step()
{
    if (const OneRow* row = getNextRowFromInPin(0))
        return handleRow(*row);
    // No row comes at the end of the input and also after a stop; the files may be written only in
    // the first case.
    if (isRunning()) {
        // Taken before the export, which can remove the file of that name; warnOfSuffix words its
        // message by it.
        const bool existed = QFileInfo::exists(expandFile(fileName));
        // A stopped run has written nothing.
        if (!(outputMode == WebPage ? finishPage() : exportTable()) && isRunning())
            warnOfSuffix(existed);
    }
    closeRun();
    return true;
}

/// A name with the suffix of another kind of file, such as a GeoPackage's in shapefile mode, gets a file of
/// the kind that was asked for, and may lose the file that had that name.
void ActionSaveShape::warnOfSuffix(bool existed)
{
    static const char* const suffixes[] = {".shp", ".html", ".gpkg"};
    static const char* const kinds[] = {"a shapefile", "a web page", "a GeoPackage"};
    const QString path = expandFile(fileName);
    // The range check also guards the arrays, which outputMode indexes and whose order has to
    // follow the modes.
    if (outputMode < Shapefile || outputMode > GeoPackage ||
        path.endsWith(suffixes[outputMode], Qt::CaseInsensitive) ||
        (outputMode == WebPage && path.endsWith(".htm", Qt::CaseInsensitive)))
        return;
    QString text =
        QString("Warning in SaveShape: outputMode='%1' writes %2, ").arg(outputMode).arg(kinds[outputMode]);
    if (outputMode == Shapefile)
        text += QString("'%1.shp' and the files beside it, ").arg(baseOf(path)) +
                (existed ? QString("and removed '%1'").arg(path) : QString("not '%1'").arg(path));
    else
        text += QString("here into '%1'").arg(path);
    for (int mode = Shapefile; mode <= GeoPackage; ++mode)
        if (mode != outputMode && path.endsWith(suffixes[mode], Qt::CaseInsensitive))
            text += QString("; outputMode='%1' writes %2").arg(mode).arg(kinds[mode]);
    warn(text + '.');
}

// The row goes on to the output before it is written, so one whose insertion fails has been passed
// on all the same.
bool ActionSaveShape::handleRow(const OneRow& row)
{
    getOutputRowForOutputPin(0)->copyFrom(row);
    setRowReadyForOutput(0);
    const bool failed = outputMode != WebPage          ? insertRow(row)
                        : isBlobFormat(geometryFormat) ? addBlobToPage(row)
                                                       : addCoordinatesToPage(row);
    ++run->rowIndex;
    return failed;
}

// The user's table name counts only for a GeoPackage. In shapefile mode the user's own statements
// have to use the default name.
QString ActionSaveShape::workTable() const
{
    return outputMode == GeoPackage ? expandString(tableName) : defaultWorkTable;
}

bool ActionSaveShape::openTable(const OneRow& row)
{
    const QString path = expandFile(fileName);
    if (!QDir::isAbsolutePath(path))
        return fail("ERROR: saveShapeGIS: the setting 'fileName' names no file.");
    QVector<int> columns;
    if (chooseAttributes(columns, row) ||
        (outputMode != GeoPackage && checkShapefileSettings(*this, path, expandString(charset))))
        return true;
    run->parameters = inParameterOrder(columns, row);

    // In a GeoPackage, FLOAT would tell readers that the numbers have 32 bits.
    const char* numberType = outputMode == GeoPackage ? " DOUBLE," : " FLOAT,";
    QStringList inputNames;
    for (int column : columns)
        inputNames.append(row.colName(column));
    QStringList renamed;
    const QStringList attributes = attributeNames(inputNames, renamed);
    if (!renamed.isEmpty())
        warn("Warning in SaveShape: readers would take these columns for the geometry or for another "
             "column, and so they are saved under other names: " +
             renamed.join(", ") + '.');
    QString definitions;
    QString names;
    QString values;
    for (int i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        const QString name = sqlIdentifier(attributes[i]);
        const char type = row.getMetaType(column).type;
        definitions += name + (type == 'F' ? numberType : type == 'K' ? " INT," : " TEXT,");
        names += name + ',';
        // The table keeps the input's order while the parameters follow inParameterOrder. For a
        // text, an 'F' and a 'K' column in this order, the parameters are 3, 2 and 1, and the
        // geometry is 4.
        values += sqlParameter(run->parameters.indexOf(column) + 1) + ',';
    }
    // SpatiaLite's conversion to a GeoPackage lists the other columns, and writes a table of none as "()".
    if (outputMode == GeoPackage && columns.isEmpty())
        definitions = "fid INTEGER PRIMARY KEY,";
    const QString table = outputMode == GeoPackage ? sqlIdentifier(workTable()) : workTable();
    const QString create = "create table " + table + '(' + definitions + "geometry blob)";
    logCommand(1, create);
    // exportTable commits this transaction. Without it SQLite would commit after each row, which
    // is slow.
    if (execSqlite(run->database.get(), create + "; BEGIN"))
        return failUnlessStopped("Could not create table(1)");
    return userInsert
               ? prepareUserInsert()
               : prepareInsert("INSERT INTO " + table + '(' + names + "geometry) VALUES(" + values, row);
}

// Gathers input columns in the order of the input or of the selection. The geometry is skipped
// even if the user selected it, as it gets a column of its own.
bool ActionSaveShape::chooseAttributes(QVector<int>& columns, const OneRow& row)
{
    const int count = outputAllColumns ? row.numberOfColumns() : selectedColumns.size();
    for (int i = 0; i < count; ++i) {
        int column = i;
        if (!outputAllColumns && findColumn(column, row, selectedColumns[i]))
            return true;
        if (column != run->geometryIndex)
            columns.append(column);
    }
    return false;
}

/// `start` is the statement up to the value of the geometry.
bool ActionSaveShape::prepareInsert(const QString& start, const OneRow& row)
{
    const int first = run->parameters.size() + 1;
    QString geometry = sqlParameter(first);
    if (isGeometryFormat(geometryFormat) && !isBlobFormat(geometryFormat)) {
        QString srid;
        if (checkInteger(srid, "SRID", SRID))
            return true;
        // The first row decides for all.
        const bool isMulti = row.col(run->geometryIndex).startsWith("MULTI");
        // The test heeds case: 'MULTIPOLYGON(...' leads to geometrySql, 'POLYGON(...' and
        // 'multipolygon(...' to multiGeometrySql.
        geometry = (isMulti ? geometrySql : multiGeometrySql)(geometryFormat, first, srid);
    }
    const QString insert = start + geometry + ')';
    logCommand(2, insert);
    return prepare(run->statement, run->database, insert);
}

// The user's statement gets the same parameters as the built one: keys, numbers, texts, then the
// geometry.
bool ActionSaveShape::prepareUserInsert()
{
    prepareSqlite(run->statement, run->database.get(), userInsertSQL);
    // Tests the statement and not the code: a text with only a comment compiles to none without an
    // error, and that fails here too.
    return !run->statement && fail("Invalid used-defined INSERT statement: '" + userInsertSQL + '\'');
}

bool ActionSaveShape::insertRow(const OneRow& row)
{
    sqlite3_stmt* insert = run->statement.get();
    sqlite3_reset(insert);
    // A geometry that cannot be bound leaves its row out; the run goes on unless `hasError` is
    // set.
    if (run->binder.bind(geometryFormat, insert, row.cell(run->geometryIndex), run->parameters.size() + 1,
                         run->rowIndex))
        return hasError;
    int parameter = 0;
    for (int column : run->parameters)
        bindAttribute(insert, ++parameter, row.getMetaType(column).type, row.cell(column));
    // The work table may spill onto a disk that is full: the geometry is not always to blame.
    return sqlite3_step(insert) != SQLITE_DONE &&
           failUnlessStopped(QString("SaveShape: error inserting geometry on row %1: %2")
                                 .arg(run->rowIndex)
                                 .arg(sqliteFailure(run->database.get())));
}

bool ActionSaveShape::exportTable()
{
    sqlite3* database = run->database.get();
    // An insert left open could make the COMMIT, or a later change to the table, fail.
    run->statement.reset();
    // From here on a stop would leave half a file in the place of the old one.
    interruptWhenStopped(database, nullptr);
    if (const int code = execSqlite(database, "COMMIT"))
        return fail("Error SQLite: " + sqliteErrorText(code) + workDatabaseRoom());

    const QString path = expandFile(fileName);
    namePhase("writing '" + QFileInfo(path).fileName() + "'");
    if (createDir)
        QDir().mkpath(QFileInfo(path).path());
    // The user's statement knows the table by the user's name.
    if (userMakeGeom && makeGeometryColumn(logLabel, database, true, debug, userMakeGeomSQL, geometryFormat))
        return fail();
    const QString table = makeNamePlain(database, workTable());
    if (!userMakeGeom && makeGeometryColumn(logLabel, database, false, debug, {}, geometryFormat, table))
        return fail();
    const qint64 unread =
        selectInteger(database, "SELECT count(*) FROM " + table + " WHERE geometry IS NULL");
    if (unread > 0 && !userInsert)
        warn(QString(
                 "Warning in SaveShape: %1 row(s) have a WKT text that cannot be read, and get no geometry.")
                 .arg(unread));
    return outputMode == GeoPackage
               ? exportGeoPackage(*this, database, workTable(), path, fileName, hasReplaced)
               : exportShapefile(*this, database, path, expandString(charset), hasReplaced);
}

/// Why the work database could not take its rows, which beyond its cache are in a temporary file: ", as its
/// temporary file cannot grow in '/var/tmp': File too large", say. A failed commit leaves no size to try.
QString ActionSaveShape::workDatabaseRoom()
{
    const QString reason = whyTemporaryFilesCannotGrow(mostRoomTried);
    return reason.isEmpty() ? reason : ", as the work database's temporary file cannot grow " + reason;
}

bool ActionSaveShape::openPage()
{
    if (!isGeometryFormat(geometryFormat) || geometryFormat == WktFormat)
        return failOnFormat(
            geometryFormat, {PointFormat, HexFormat, Base64Format},
            "Unsupported geometry format (Hex, Base64, Points are the only supported format).");
    if (const QString path = expandFile(fileName), problem = run->page.open(path, geometryFormat);
        !problem.isEmpty())
        return fail(QString("ERROR: cannot open HTML file '%1' for write: %2\n").arg(path, problem));
    // Point texts go to the page as they are, with no statement and no projection; the setting
    // SRID plays no part.
    if (!isBlobFormat(geometryFormat))
        return false;
    run->srids = std::make_unique<KnownSrids>(run->database.get());
    // SQLite resolves function names when it compiles a statement, so KnownSrid has to be
    // registered before the prepare below.
    if (const int code = registerSridFunction(run->database.get(), run->srids.get()))
        return fail("Error SQLite: " + sqliteErrorText(code));
    // From the inside out: Z and M values are dropped, the SRID is checked, the geometry is
    // projected to WGS 84 and made a multi-geometry, so that a POLYGON reaches the page as a
    // MULTIPOLYGON.
    return prepare(run->statement, run->database,
                   "select ST_AsText(ST_Multi(transform(KnownSrid(CastToXY(?001),false),4326)))");
}

bool ActionSaveShape::addCoordinatesToPage(const OneRow& row)
{
    const QByteArray text = row.col(run->geometryIndex).toLatin1().trimmed();
    // One character cannot hold coordinates, so it counts as empty: the row gets a warning and the
    // run goes on.
    if (text.size() <= 1) {
        MainUI::addLog(LogWarning, "Warning in SaveShape: empty cell.");
        return false;
    }
    const char* error = run->page.addCoordinates(text);
    return error && fail(QString("%1 (row %2%3)")
                             .arg(error)
                             .arg(run->rowIndex)
                             .arg(misreadCell(geometryFormat, row.cell(run->geometryIndex))));
}

bool ActionSaveShape::addBlobToPage(const OneRow& row)
{
    // Unlike an empty text in addCoordinatesToPage, a missing blob is passed over without a
    // warning.
    if (row.isMissing(run->geometryIndex))
        return false;
    sqlite3_stmt* conversion = run->statement.get();
    sqlite3_reset(conversion);
    const char* error = nullptr;
    if (bindGeometry(run->pageBuffer, geometryFormat, conversion, row.cell(run->geometryIndex), 1, &error))
        return fail(QString("SaveShape BIND error on row %1 (%2%3)")
                        .arg(run->rowIndex)
                        .arg(error, misreadCell(geometryFormat, row.cell(run->geometryIndex))));
    // A select without a table gives one row even if its value is NULL; the page then gets a null
    // pointer.
    if (sqlite3_step(conversion) == SQLITE_ROW)
        run->page.addGeometry(reinterpret_cast<const char*>(sqlite3_column_text(conversion, 0)));
    // The SRID is noted while the statement runs, so this comes after the step. Taking it out
    // keeps the next row from reporting it again.
    if (const std::optional<int> srid = std::exchange(run->srids->unknownMet, std::nullopt)) {
        hasWarning = true;
        run->sridWarnings.report([&] {
            return QString("SaveShape: row %1 has a geometry of SRID %2, which SpatiaLite does not know: it "
                           "is left off the page, as is every geometry of that SRID")
                .arg(run->rowIndex)
                .arg(*srid);
        });
    }
    return false;
}

bool ActionSaveShape::finishPage()
{
    // closeRun's warning relies on `hasReplaced` being set here, as in the two exports, once the
    // page has taken its place.
    const QString problem = run->page.finish(*globalParameters, hasReplaced);
    return !problem.isEmpty() &&
           fail(QString("ERROR: cannot write to HTML file '%1': %2").arg(expandFile(fileName), problem));
}

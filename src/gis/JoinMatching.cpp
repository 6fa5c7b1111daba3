// joinGIS: the matches of each row of table A.

#include "gis/JoinRun.h"

namespace {

constexpr ConstantTextCell matched("OK");
constexpr ConstantTextCell noMatch("OK Null");
constexpr ConstantTextCell nullNominal("Null nominal");
constexpr ConstantTextCell bindError("Error bind");
constexpr ConstantTextCell queryError("Error GIS");

/// By mode. Graphs store the number, so each keeps its condition.
constexpr struct {
    const char* accurate;
    const char* fast;
    bool aComesFirst = false;
} relations[] = {
    {"ST_Intersects", "MbrIntersects"},   // 0: B intersects A
    {"ST_Contains", "MbrContains"},       // 1: B contains A
    {"ST_Contains", "MbrContains", true}, // 2: A contains B
    {"ST_Within", "MbrWithin"},           // 3: B within A
    {"ST_Within", "MbrWithin", true},     // 4: A within B
    {"ST_Touches", "MbrTouches"},         // 5: B touches A
    {"ST_Overlaps", "MbrOverlaps"},       // 6: B overlaps A
    {"ST_Crosses", "MbrIntersects"},      // 7: B crosses A
};

/// A point or a rectangle is its own bounding box. For the other formats a query finds the box, which takes
/// the first four parameters.
bool isCoordinateFormat(int format)
{
    return format == PointFormat || format == RectangleFormat;
}

bool needsBounds(int format)
{
    return !isCoordinateFormat(format);
}

int geometryParameter(int format)
{
    return needsBounds(format) ? 5 : 1;
}

int nominalParameter(int format)
{
    return geometryParameter(format) + parameterCount(format);
}

/// A geometry of B as the exact relations take it. GEOS has quick paths for a polygon that is a rectangle,
/// which the multi form of the same polygon misses, so a multi-geometry of one part goes as that part.
QString geometryOfB(bool accurate, int formatB)
{
    return accurate && !isCoordinateFormat(formatB) ? "coalesce(CastToSingle(s.geometry),s.geometry)"
                                                    : "s.geometry";
}

/// The ids of the rows of B that meet every condition. A condition stands on a line of its own.
QString queryText(int mode, bool accurate, int formatA, int formatB, bool hasNominal)
{
    const auto& relation = relations[mode];
    const QString a = geometrySql(formatA, geometryParameter(formatA)), b = geometryOfB(accurate, formatB);
    // The cache holds each row once, and the caller drops repeated ids.
    QStringList conditions = {
        QString("c.mbr = FilterMbrIntersects(%1)")
            .arg(formatA == PointFormat ? "?001,?002,?001,?002" : "?001,?002,?003,?004")};
    if (hasNominal)
        conditions << "s.nominal=" + sqlParameter(nominalParameter(formatA));
    // A predicate answers -1 for what is no geometry, hence the "=1".
    conditions << QString("%1(%2)=1")
                      .arg(accurate ? relation.accurate : relation.fast,
                           relation.aComesFirst ? a + ',' + b : b + ',' + a);
    return "SELECT s.id FROM cache_tmp_poly_geometry c CROSS JOIN tmp_poly s ON s.ROWID = c.rowid WHERE " +
           conditions.join(" AND\n");
}

} // namespace

bool ActionJoinGIS::prepareQueries()
{
    if (!isGeometryFormat(geometryA))
        return failOnFormat(geometryA, everyFormat, "JoinGIS error: geometry not yet supported", "geometryA");
    QString sql = userSQL;
    if (!userQuery) {
        if (unsigned(mode) >= std::size(relations))
            return fail("JoinGIS error: unsupported join mode");
        sql = queryText(mode, accurate, geometryA, geometryB, run->nominalIndexA >= 0);
        logCommand(3, sql);
    }
    if (prepare(run->query, run->database, sql, userQuery ? 3 : 0))
        return true;
    if (!needsBounds(geometryA))
        return false;
    const int code = prepareSqlite(run->boundsQuery, run->database.get(),
                                   "select MbrMinX(gg),MbrMinY(gg),MbrMaxX(gg),MbrMaxY(gg) from (select " +
                                       geometrySql(geometryA, 1) + " as gg)");
    return code != SQLITE_OK && failUnlessStopped("Error SQLite2: " + sqliteErrorText(code));
}

int ActionJoinGIS::rowStep()
{
    const OneRow* a = getNextRowFromInPin(0);
    return a ? matchRow(*a) : 1;
}

int ActionJoinGIS::matchRow(const OneRow& a)
{
    const Cell status = findMatches(a);
    ++run->rowIndexA;

    OneRow& output = *getOutputRowForOutputPin(0);
    Cell* cells = output.getAllColForWrite();
    std::copy_n(a.getAllCol(), run->columnCountA, cells);
    if (joinStatus)
        cells[output.numberOfColumns() - 1] = status;
    if (status == matched)
        return nextMatchStep();
    if (joinType == LeftJoin) {
        std::ranges::copy(run->missingCellsOfB, cells + run->columnCountA);
        setRowReadyForOutput(0);
    }
    return 0;
}

int ActionJoinGIS::nextMatchStep()
{
    Cell* cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    run->rowsOfB.restore(run->matches[run->nextMatch++], cells + run->columnCountA);
    setRowReadyForOutput(0);
    if (run->nextMatch < run->matches.size())
        setStep<&ActionJoinGIS::nextMatchStep>();
    else
        setStep<&ActionJoinGIS::rowStep>();
    return 0;
}

/// Returns the row's status.
Cell ActionJoinGIS::findMatches(const OneRow& a)
{
    run->matches.clear();
    run->nextMatch = 0;
    sqlite3_reset(run->query.get());
    sqlite3_reset(run->boundsQuery.get());
    if (run->bindNominal(run->query.get(), nominalParameter(geometryA), a, run->nominalIndexA))
        return nullNominal;
    if (const char* error = bindGeometryOfA(a.cell(run->geometryIndexA))) {
        warnAboutRowOfA(error + misreadCell(geometryA, a.cell(run->geometryIndexA), "geometryA"));
        return bindError;
    }
    if (run->geometry.outOfReach) // bound as NULL, it would match nothing
        return queryError;
    if (const QString error = runQueries(); !error.isEmpty()) {
        warnAboutRowOfA(error);
        return queryError;
    }
    // Back from the work table's spatial order to that of table B. A user's query may have its own.
    if (!userQuery) {
        std::ranges::sort(run->matches);
        run->matches.erase(std::ranges::unique(run->matches).begin(), run->matches.end());
    }
    return run->matches.empty() ? Cell(noMatch) : Cell(matched);
}

/// Returns what is wrong with the cell, or null.
const char* ActionJoinGIS::bindGeometryOfA(Cell cell)
{
    const char* error = nullptr;
    if (!bindGeometry(run->geometry, geometryA, run->query.get(), cell, geometryParameter(geometryA),
                      &error) &&
        run->boundsQuery)
        rebindGeometry(run->geometry, geometryA, run->boundsQuery.get(), cell, 1, &error);
    return error;
}

/// Collects the matches. Returns the reason when it fails.
QString ActionJoinGIS::runQueries()
{
    sqlite3_stmt* query = run->query.get();
    if (sqlite3_stmt* bounds = run->boundsQuery.get()) {
        if (sqlite3_step(bounds) != SQLITE_ROW)
            return sqlite3_errmsg(run->database.get());
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_double(query, i + 1, sqlite3_column_double(bounds, i));
    }
    int code = 0;
    while ((code = sqlite3_step(query)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(query, 0);
        if (id < Run::firstId || id >= Run::firstId + run->rowsOfB.size())
            return "the query's first column is not the id of a row of tmp_poly";
        run->matches.push_back(int(id - Run::firstId));
    }
    return code == SQLITE_DONE ? QString() : sqlite3_errmsg(run->database.get());
}

void ActionJoinGIS::warnAboutRowOfA(const QString& reason)
{
    if (!isRunning())
        return;
    hasWarning = true;
    run->errorsOfA.report([&] {
        return QString("JoinGIS GIS error inserting geometry on row %1 from pin 0 (%2).")
            .arg(run->rowIndexA)
            .arg(reason);
    });
}

/*
 * Lets the GIS tests write and read files with GDAL's command line programs, and evaluate
 * SpatiaLite expressions on Base64 geometries. The methods that start a program share outputOf,
 * which records a test failure when the program does not end with 0. evaluate and base64Of use no
 * files: each makes a Query, which opens a work database and prepares one statement on it.
 */
#include "GisFiles.h"

#include "gis/WorkDatabase.h"
#include "support/Programs.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString outputOf(const QString& program, const QStringList& arguments)
{
    const ProgramResult result = runProgram(program, arguments);
    // EXPECT does not end the function, so the caller still gets whatever was printed.
    EXPECT_EQ(result.exitCode, 0) << program << ": " << result.err.left(300);
    return result.out;
}

struct Query {
    explicit Query(const QString& sql)
    {
        EXPECT_TRUE(isSpatialiteAvailable());
        database.open();
        EXPECT_EQ(prepareSqlite(statement, database.get(), sql), SQLITE_OK) << sql;
    }

    // Members are destroyed in reverse order, so the statement goes before the connection it
    // belongs to. Keep the database first.
    WorkDatabase database;
    SqliteStatement statement;
};

} // namespace

void GisFiles::gdalWrite(const QString& fileName, const QByteArray& csv, const QStringList& options) const
{
    writeFile("source.csv", csv);
    // The WKT column becomes the geometry and is not kept as an attribute as well. Each call
    // overwrites source.csv.
    outputOf("ogr2ogr", QStringList{path(fileName), path("source.csv"), "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                                    "AUTODETECT_TYPE=YES"} +
                            (fileName.endsWith(".gpkg") ? QStringList{"-nln", "layer"} : QStringList()) +
                            options);
}

QStringList GisFiles::gdalRead(const QString& fileName) const
{
    // The text before the first feature is dropped by mid(1), so a layer without features gives an
    // empty list.
    QStringList features =
        outputOf("ogrinfo", {"-al", "-q", path(fileName)}).split(QRegularExpression("OGRFeature.*\n")).mid(1);
    for (QString& feature : features)
        feature = feature.trimmed().replace("\n  ", "; ");
    return features;
}

QString GisFiles::gdalSummary(const QString& fileName) const
{
    return outputOf("ogrinfo", {"-al", "-so", path(fileName)});
}

void GisFiles::runSql(const QString& fileName, const QString& sql) const
{
    outputOf("ogrinfo", {path(fileName), "-sql", sql});
}

bool GisFiles::exists(const QString& fileName) const
{
    return QFileInfo::exists(path(fileName));
}

Row evaluate(const QString& expression, const Row& geometries)
{
    const Query query("SELECT " + expression + " FROM (SELECT ? AS g)");
    sqlite3_stmt* statement = query.statement.get();
    Row values;
    for (const Value& geometry : geometries) {
        // A missing geometry is bound as a blob of no bytes, not as NULL.
        const QByteArray blob =
            geometry.isMissing() ? "" : QByteArray::fromBase64(geometry.text().toLatin1());
        sqlite3_bind_blob(statement, 1, blob.data(), blob.size(), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        const int type = sqlite3_column_type(statement, 0);
        // Numbers come back as doubles, integers included.
        values.push_back(type == SQLITE_NULL   ? Value()
                         : type == SQLITE_TEXT ? Value(sqliteColumnText(statement, 0))
                                               : Value(sqlite3_column_double(statement, 0)));
        // SQLite refuses to bind to a statement that has not been reset, and the next turn would
        // then see the old geometry.
        sqlite3_reset(statement);
    }
    return values;
}

Value base64Of(const QString& wkt, int srid)
{
    const Query query(QString("SELECT hex(GeomFromText('%1', %2))").arg(wkt).arg(srid));
    sqlite3_step(query.statement.get());
    return QString(QByteArray::fromHex(sqliteColumnText(query.statement.get(), 0).toLatin1()).toBase64());
}

/*
 * Checks loadGeoPkg on files that GDAL writes and that some tests then alter or damage. Results
 * are compared with SpatiaLite's own conversion, with written tables, or with the rule that a
 * damaged file gives its row or a message. The first tests load whole layers; those of Casting put
 * a table with one column v in the layer's place, to see how its declared type and the cast
 * settings turn SQL values into cells.
 */
#include "GisFiles.h"

#include "gis/WorkDatabase.h"
#include "support/Programs.h"

#include <cmath>

namespace {

using LoadGeoPkg = GisFiles;

// Without a spatial index GDAL makes no R-tree triggers on the layer, so Casting can drop the
// table through plain SQLite.
const QStringList inWgs84 = {"-a_srs", "EPSG:4326", "-lco", "SPATIAL_INDEX=NO"};

TEST_F(LoadGeoPkg, GivesTheRowsOfSpatialitesConversion)
{
    // The second record is empty throughout: its text stays "", while its numbers, date and
    // geometry come out as missing.
    gdalWrite("a.gpkg", "WKT,name,n,x,day\nPOINT Z(1 2 3),Łódź,7,0.1,2020-01-31\n,,,,\n",
              inWgs84 + QStringList{"-nlt", "POINTZ", "-lco", "GEOMETRY_NAME=Shape"});
    const RunResult result = run("<loadGeoPkg fileName='a.gpkg' tableName='layer' blobMode='1'/>");
    ASSERT_TRUE(result.succeeded()) << result.all();

    WorkDatabase file;
    WorkDatabase converted;
    file.open(path("a.gpkg"));
    converted.open();
    ASSERT_TRUE(spatialite.gaiaGPKG2Spatialite(file.get(), "a.gpkg", converted.get(), ":memory:"));
    SqliteStatement query;
    // The hexadecimal text is column 0, so the layer's own columns count from 1: fid, name, n, x,
    // day, and shape at 6.
    prepareSqlite(query, converted.get(), "SELECT hex(shape), * FROM layer");
    sqlite3_step(query.get());
    EXPECT_EQ(result.table, (Table{{"fid:F", "name", "n:F", "x:F", "day", "shape"},
                                   {{1, "Łódź", 7, 0.1, "2020-01-31", sqliteColumnText(query.get(), 0)},
                                    {2, "", missing, missing, missing, missing}}}));
    EXPECT_STREQ(sqlite3_column_name(query.get(), 6), "shape");
}

TEST_F(LoadGeoPkg, ReadsAndReprojectsAMixedLayerWithHeights)
{
    // In EPSG:32631 the easting 500000 on the equator is 3 degrees east, so both geometries begin
    // at POINT(3 0). The heights are dropped, and an absent geometry and an empty polygon both
    // come out as missing.
    gdalWrite("a.gpkg",
              "WKT,n\n,0\n\"POLYGON Z((500000 0 1,600000 0 1,500000 9000 1,500000 0 1))\",1\n"
              "\"MULTIPOLYGON Z(((500000 0 1,400000 0 1,500000 9000 1,500000 0 1)))\",2\nPOLYGON EMPTY,3\n",
              {"-a_srs", "EPSG:32631", "-nlt", "PROMOTE_TO_MULTI", "-lco", "GEOMETRY_NAME=Geom"});
    gdalWrite(
        "b.shp",
        "WKT,n\n\"POLYGON((0 0,1 0,1 1,0 0))\",1\n\"MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))\",2\n");
    // A shapefile has one type for polygons of one and of several parts, so both kinds stand in
    // this layer. The quotes in its name would break SQL that took the name in unescaped.
    ASSERT_EQ(runProgram("ogr2ogr", {path("b.gpkg"), path("b.shp"), "-nln", "it's \"b\""}).exitCode, 0);

    RunResult result = run("<loadGeoPkg fileName='a.gpkg' tableName='layer' reprojection='1'/>");
    EXPECT_EQ(
        evaluate(
            result.table.column("geom"),
            "Srid(g) || ' ' || CoordDimension(g) || ' ' || AsText(PointN(ExteriorRing(GeometryN(g, 1)), 1))"),
        (Row{missing, "4326 XY POINT(3 0)", "4326 XY POINT(3 0)", missing}))
        << result.all();

    result = run("<loadGeoPkg fileName='b.gpkg' tableName='it&apos;s \"b\"'/>");
    EXPECT_EQ(evaluate(result.table.column("geom"), "GeometryType(g)"), (Row{"POLYGON", "MULTIPOLYGON"}))
        << result.all();
}

TEST_F(LoadGeoPkg, SaysWhyAFileIsSkipped)
{
    const QByteArray csv = "WKT,n\nPOINT(1 2),1\n";
    gdalWrite("good.gpkg", csv, inWgs84);
    gdalWrite("own srs.gpkg", csv, {"-a_srs", "+proj=utm +zone=31 +ellps=bessel"});
    gdalWrite("other.gpkg", csv, inWgs84);
    runSql("other.gpkg", "ALTER TABLE layer RENAME TO other");
    gdalWrite("curve.gpkg", "WKT,n\n\"CIRCULARSTRING(0 0,1 1,2 0)\",1\n", inWgs84);
    writeFile("text.gpkg", QByteArray(200, 'x'));
    writeFile("cut.gpkg", readFile("good.gpkg").chopped(5000));

    const Table files{{"filePath"},
                      {{"absent.gpkg"},
                       {"text.gpkg"},
                       {"cut.gpkg"},
                       {"curve.gpkg"},
                       {"other.gpkg"},
                       {"own srs.gpkg"},
                       {"good.gpkg"}}};
    const RunResult result =
        run("<loadGeoPkg mode='1' allowError='1' tableName='layer' reprojection='1' outputFileNames='1'/>",
            {files});
    // The six errors stand in the order of the input rows, and the good file after them is still
    // read. Without allowError, as in the last check, a bad file fails the run.
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    EXPECT_EQ(result.table.column("_Filename"), Row{path("good.gpkg")});
    EXPECT_THAT(result.at(LogError),
                testing::ElementsAre(
                    Has("Error(1): could not load file"), Has("Error(1): cannot unpack geopackage file"),
                    Has("Error(1): cannot unpack geopackage file"), Has("the geometry on row 0"),
                    "loadGeoPackage Error(3): could not find table 'layer' inside file '" +
                        path("other.gpkg") + "'. Its table of features is 'other'; tableName chooses one.",
                    Has("loadGeoPackage Error(6)")));
    EXPECT_TRUE(run("<loadGeoPkg fileName='text.gpkg'/>").failed());
}

TEST_F(LoadGeoPkg, ADamagedGeometryGivesItsRowOrAMessage)
{
    gdalWrite("a.gpkg", "WKT,n\n\"GEOMETRYCOLLECTION(LINESTRING(1 2,3 4),POLYGON((0 0,1 0,1 1,0 0)))\",1\n",
              inWgs84);
    const QByteArray whole = readFile("a.gpkg");
    // The length is passed because the zero byte would end the text early. From "GP" on, the
    // header has 8 bytes and its envelope 32, so the geometry proper starts at 40. Its first part
    // starts at 49 and has 1 + 4 + 4 bytes and two points of 16, so the second part starts at 90.
    const int start = whole.indexOf(QByteArray("GP\0\3", 4));
    ASSERT_GT(start, 0);
    ActionItem& load = add("<loadGeoPkg fileName='a.gpkg' tableName='layer'/>");
    // The flags, and the byte order, the type and the counts of each part.
    for (int at : {3, 40, 41, 45, 49, 50, 54, 90, 91, 95, 99})
        for (const char* bytes :
             {"\xff\xff\xff\x7f", "\x00\x00\x00\x10", "\xea\x03\x00\x00", "\x00\x00\x00\x00"}) {
            // Each run damages one place of a fresh copy. As four bytes are replaced whatever the
            // field's width, a change at 40 also reaches into the type at 41.
            writeFile("a.gpkg", QByteArray(whole).replace(start + at, 4, bytes, 4));
            const RunResult result = run(load);
            EXPECT_TRUE(result.failed() ? result.errors().contains("Error(1)")
                                        : result.table.rows.size() == 1)
                << at;
        }
}

TEST_F(LoadGeoPkg, ALineOrRingOfOneVertexOrAnEmptyPartIsReadAsItStands)
{
    // Every action takes them for malformed, as from any other source; the file's other rows are not lost.
    for (const QByteArray wkt :
         {"LINESTRING(0 0)", "POLYGON((0 0))", "POLYGON((0 0,1 0,1 1,0 0),(5 5,5 5))", "POLYGON((0 0,1 0))",
          "MULTILINESTRING((0 0,1 1),EMPTY)", "GEOMETRYCOLLECTION(POINT(1 2),LINESTRING EMPTY)",
          "POLYGON((0 0,1 0,0 0))"}) {
        gdalWrite("a.gpkg", "WKT,n\n\"" + wkt + "\",1\n\"POINT(3 4)\",2\n", inWgs84);
        const RunResult result = run("<loadGeoPkg fileName='a.gpkg' tableName='layer'/>");
        ASSERT_TRUE(result.succeeded()) << wkt.constData() << result.all();
        EXPECT_EQ(result.table.rows.size(), 2) << wkt.constData();
    }
}

/// A GeoPackage whose column "v", declared as given, holds these SQL values.
class Casting : public GisFiles {
protected:
    // GDAL makes the file once in a test, for the GeoPackage tables that describe the layer. Each
    // call then replaces only the layer table itself, so one test can try many types and values.
    RunResult load(const QString& type, const QStringList& values, const QString& attributes)
    {
        if (!exists("a.gpkg"))
            gdalWrite("a.gpkg", "WKT,n\nPOINT(1 2),1\n", inWgs84);
        SqliteDatabase file;
        openSqlite(file, path("a.gpkg"), SQLITE_OPEN_READWRITE);
        // Each value becomes a row: {"1", "NULL"} gives VALUES (1),(NULL). G gets no value, so the
        // geometries are missing. The COMMIT must come before the run, as this connection is still
        // open while the action reads the file.
        EXPECT_EQ(execSqlite(file.get(),
                             "BEGIN; UPDATE gpkg_geometry_columns SET column_name = 'g'; DROP TABLE layer;"
                             "CREATE TABLE layer(G INTEGER, v " +
                                 type + "); INSERT INTO layer(v) VALUES (" + values.join("),(") +
                                 "); COMMIT"),
                  SQLITE_OK);
        return run("<loadGeoPkg fileName='a.gpkg' tableName='layer' " + attributes + "/>");
    }
};

TEST_F(Casting, TheDeclaredTypeChoosesTheColumnType)
{
    // The geometry comes last although the table declares it first. POINTZ contains the letters
    // INT, for which SQLite gives a column integer affinity, but here it has to become a text
    // column.
    for (const auto& [type, column] : std::vector<std::pair<QString, QString>>{{"bigint", "v:F"},
                                                                               {"DOUBLE", "v:F"},
                                                                               {"BOOLEAN", "v:K"},
                                                                               {"VARCHAR(9)", "v"},
                                                                               {"POINTZ", "v"},
                                                                               {"NUMERIC", "v"},
                                                                               {"", "v"}})
        EXPECT_EQ(load(type, {"1"}, "").table.columns, (QStringList{column, "g"})) << type;
}

TEST_F(Casting, ValuesFollowThePolicies)
{
    const QStringList keys = {"4294967293", "NULL", "''",   "'12 m'", "'abc'", "-5",
                              "4294967294", "2.7",  "-0.5", "1e30",   "1e19",  "-9223372036854775808.0"};
    // In a column without a type SQLite keeps each value's own kind. So '' stays an empty text
    // while the empty blob becomes missing, and floatToString turns 0.1 into "0.100" but leaves
    // the integer alone. A blob comes out as Base64 unless blobMode='0' replaces it by "(BLOB)".
    const QStringList texts = {"-9223372036854775808", "0.1", "-1e999", "''", "x'00FF'", "x''"};
    // In the first case -5, 'abc' and 4294967294, one above the largest key, become 0, but 2.7 is
    // cut to 2; in the second all four become missing. '12 m' gives 12 in both. Warnings are
    // limited, values are not: 60 bad numbers give 49 warnings and 60 cells.
    const struct {
        QString type;
        QStringList values;
        QString attributes;
        Row expected;
        int warnings;
    } cases[] = {
        {"BOOL",
         keys,
         "castFromInt1='0' castFromInt2='0' castFromInt3='0'",
         {4294967293u, missing, missing, 12, 0, 0, 0, 2, 0, 0, 0, 0},
         7}, // one of them that " m" was dropped
        {"BOOL",
         keys,
         "castFromInt1='1' castFromInt2='7' castFromInt3='1' castFromInt4='1'",
         {4294967293u, missing, missing, 12, missing, missing, missing, missing, missing, missing, missing,
          missing},
         5},
        {"REAL",
         {"'abc'", "''", "x'01'", "'inf'"},
         "castToReal='2'",
         {0, missing, missing, double(INFINITY)},
         0},
        {"REAL", {"'abc'"}, "castToReal='1'", {double(NAN)}, 0},
        {"REAL", QVector<QString>(60, "'abc'").toList(), "castToReal='0'", Row(60), 49},
        {"", texts, "", {"-9223372036854775808", "0.1", "-inf", "", "AP8=", missing}, 0},
        {"",
         texts,
         "blobMode='0' floatToString='%.3f'",
         {"-9223372036854775808", "0.100", "-inf", "", "(BLOB)", missing},
         0},
    };
    for (const auto& [type, values, attributes, expected, warnings] : cases) {
        const RunResult result = load(type, values, attributes);
        EXPECT_EQ(result.table.column("v"), expected) << attributes << result.all();
        EXPECT_EQ(result.at(LogWarning).size(), warnings) << attributes;
        EXPECT_EQ(result.hasWarning, warnings > 0) << attributes;
    }
}

TEST_F(Casting, AnAbortFailsTheRunEvenWhenFilesMayBeSkipped)
{
    // The bad value is on row 1, so row 0 has been given and row 2 never is. The text %1 looks
    // like a placeholder of QString::arg and must reach the message unchanged.
    for (const auto& [type, value, message] : std::vector<std::array<QString, 3>>{
             {"INT", "'%1'", "Column 'v' cannot be converted to key on row 1 (value=%1)."},
             {"INT", "-5", "Negative Number: Column 'v' cannot be converted to key on row 1 (value=-5)."},
             {"INT", "4294967294",
              "Out of range: Column 'v' cannot be converted to key on row 1 (value=4294967294)."},
             {"INT", "2.5", "Out of range: Column 'v' cannot be converted to key on row 1 (value=2.5)."},
             {"REAL", "'abc'", "Column 'v' cannot be converted to double on row 1 (value=abc)."}}) {
        const RunResult result =
            load(type, {"1", value, "1"}, "castModeInt='1' castFromInt4='2' allowError='1'");
        EXPECT_TRUE(result.failed() && result.table.rows.size() == 1);
        EXPECT_EQ(result.errors(), message);
    }
    // Unlike a bad value, a bad format is refused before the first row.
    const RunResult refused = load("", {"0.5"}, "floatToString='%s'");
    EXPECT_TRUE(refused.failed() && refused.table.rows.empty());
    EXPECT_EQ(refused.errors(),
              "ERROR: loadGeoPkg: the setting 'floatToString' is '%s'; it must hold exactly one "
              "floating-point conversion, such as %.16g.");
}

} // namespace

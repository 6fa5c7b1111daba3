/*
 * Saves tables through saveShapeGIS as shapefiles, GeoPackages and web map pages in the fixture's
 * folder, and reads them back with GDAL, the loaders, SQLite or as plain bytes. Many tests make a
 * run fail, by bad input, a file size limit, a lock or a stop, and then demand that the old files
 * hold what they held and that no staging folder, whose name starts with .staged-, is left. They
 * write an old file first, run, and compare. A FileSizeLimit is held in a block of its own, so
 * that reading back and further saving come after it.
 */
#include "GisFiles.h"

#include "common/Settings.h"
#include "common/SqliteHandles.h"
#include "gis/files/Shapefile.h"
#include "support/HostileNames.h"
#include "support/Programs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace {

using SaveShape = GisFiles;

/// What a folder holds, hidden entries too.
QStringList entriesOf(const QString& folder)
{
    // The staging folders have names that start with a dot, which makes them hidden, so a listing
    // without hidden entries would not show one that was left behind.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Two of the three rows can be stored. The first has letters outside ASCII and an Id beyond a
// signed 32-bit integer, the second has missing cells and a semicolon in its point, and the third
// has a comma, which is no valid point. Hence the tests below look for two features.
const Table towns{
    {"Name", "Pop:F", "Id:K", "Geometry"},
    {{"Łódź", 0.5, 4294967293u, "51.76 19.46"}, {missing, missing, missing, "50;4"}, {"Lost", 1, 1, "50,4"}}};

TEST_F(SaveShape, WritesAShapefileAndHandsEveryRowOn)
{
    // The suffix is recognised in capitals but written in small letters, as the reads of new/t.shp
    // below show. The folder does not exist yet and is made because of createDir='1'.
    const RunResult result =
        run("<saveShapeGIS fileName='new/t.SHP' createDir='1' geometryFormat='0' debug='1'/>", {towns});
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(result.table, towns);
    EXPECT_THAT(result.at(LogWarning),
                testing::ElementsAre(Has("SaveShape BIND error on row 2 (Error format in GPS")));
    EXPECT_THAT(result.all(),
                Has(R"(create table tmp_poly("Name" TEXT,"Pop" FLOAT,"Id" INT,geometry blob))"));
    // The parameter numbers do not follow the order of the columns: Id is ?001, Pop ?002 and Name
    // ?003, and x and y of the point follow as ?004 and ?005. Statements that users write rely on
    // these numbers, see RunsTheUsersStatements.
    EXPECT_THAT(
        result.all(),
        Has(R"(INSERT INTO tmp_poly("Name","Pop","Id",geometry) VALUES(?003,?002,?001,MakePoint(?004,?005,4326)))"));
    EXPECT_EQ(gdalRead("new/t.shp"),
              (QStringList{
                  "Name (String) = Łódź; Pop (Real) = 0.5; Id (Integer64) = 4294967293; POINT (19.46 51.76)",
                  "Name (String) = (null); Pop (Real) = (null); Id (Integer64) = (null); POINT (4 50)"}));
    EXPECT_THAT(gdalSummary("new/t.shp"), Has("WGS 84"));
    EXPECT_EQ(readFile("new/t.cpg"), "UTF-8");

    // Any other output than the web page and the GeoPackage is a shapefile.
    ASSERT_TRUE(
        run("<saveShapeGIS fileName='other.shp' outputMode='3' geometryFormat='0'/>", {towns}).succeeded());
    EXPECT_EQ(gdalRead("other.shp").size(), 2);
}

TEST_F(SaveShape, NumbersComeBackExactly)
{
    // Values that a fixed number of decimals would spoil: a sum that needs 17 digits, the double
    // of the largest magnitude, the smallest positive one, and infinity. They are compared without
    // a tolerance.
    const Row numbers = {
        0.1 + 0.2,        1e15,   1e121, -1.7976931348623157e308, 5e-324, 1.2345678901234567e-9, -7,
        double(INFINITY), missing};
    const Row keys = {0, 4294967293u, 2147483648u, 1, 2, 3, 4, 5, missing};
    Table table{{"x:F", "k:K", "Geometry"}, {}};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        table.rows.push_back({numbers[i], keys[i], "1 2"});
    ASSERT_TRUE(run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {table}).succeeded());
    EXPECT_EQ(run("<loadShape fileName='a.shp'/>").table.column("x"), numbers);
    EXPECT_EQ(run("<loadShape fileName='a.shp' castModeInt='1'/>").table.column("k"), keys);

    ASSERT_EQ(runProgram("ogr2ogr", {path("a.gpkg"), path("a.shp")}).exitCode, 0);
    EXPECT_EQ(run("<loadGeoPkg fileName='a.gpkg' tableName='a'/>").table.column("x"), numbers);
}

TEST_F(SaveShape, TextsAreCutAtACharacterAndNoRowIsDropped)
{
    // The x and 100 emoji of four bytes make 401 bytes. Within 254 there is room for 1 + 63 * 4 =
    // 253, as a 64th emoji would end at 257, so one byte stays unused rather than holding a part
    // of a character. The text of 256 letters is cut to 254.
    const Table table{{"description1", "Description2", "Geometry"},
                      {{"x" + QString("😀").repeated(100), "Łódź", "1 2"}, {QString(256, 'a'), "é", "3 4"}}};
    // Cut to ten bytes, the two names would differ in letter case alone, so the second gives up
    // two more characters for a number and becomes Descript_1.
    RunResult result = run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {table});
    EXPECT_EQ(
        result.warnings(),
        "Warning in SaveShape: the names of a shapefile's fields have at most 10 bytes and differ in more "
        "than letter case: 'description1' is 'descriptio', 'Description2' is 'Descript_1'.\n"
        "Warning in SaveShape: 2 text(s) of column 'description1' were cut to 254 bytes.");
    EXPECT_EQ(gdalRead("a.shp"), (QStringList{"descriptio (String) = x" + QString("😀").repeated(63) +
                                                  "; Descript_1 (String) = Łódź; POINT (2 1)",
                                              "descriptio (String) = " + QString(254, 'a') +
                                                  "; Descript_1 (String) = é; POINT (4 3)"}));

    // The items select two columns, so Description2 has no rival now and is merely cut to
    // Descriptio. CP1252 has ó and é but neither Ł nor ź, which become question marks.
    result = run("<saveShapeGIS fileName='a.shp' geometryFormat='0' charset='CP1252' outputAllColumns='0'>"
                 "<item>Geometry</item><item>Description2</item></saveShapeGIS>",
                 {table});
    EXPECT_THAT(result.warnings(), Has("a character that CP1252 lacks"));
    EXPECT_EQ(gdalRead("a.shp"), (QStringList{"Descriptio (String) = ?ód?; POINT (2 1)",
                                              "Descriptio (String) = é; POINT (4 3)"}));
}

// SpatiaLite compares a field's name with its geometry's in any letter case, without the blanks at its end:
// it gave the field's texts for geometries, and could not write the GeoPackage.
TEST_F(SaveShape, AColumnThatReadersWouldTakeForTheGeometryOrAnotherIsRenamed)
{
    // The third name causes trouble once it is cut: its first ten bytes are Geometry and two
    // blanks, which readers take for the geometry. Hence a shapefile gets another name for it,
    // while a GeoPackage, where it is not cut, keeps it.
    const QStringList columns = {"geometry ", "GEOMETRY", "Geometry  zz", "name", "Name", "Geo"};
    const Table table{columns, {{"a", "b", "c", "d", "e", "50 4"}}};
    const QString renamed = "Warning in SaveShape: readers would take these columns for the geometry or for "
                            "another column, and so they are saved under other names: 'geometry ' as "
                            "'geometry_1', 'GEOMETRY' as 'GEOMETRY_2', 'Name' as 'Name_1'.";
    // fields has the names as GDAL finds them in the file, and loaded those that the loader gives.
    // The shapefile loader adds pk_uid and turns the names to small letters, which the GeoPackage
    // loader does not.
    const struct {
        QString saver, loader;
        QStringList fields, loaded;
        QString warnings;
    } cases[] = {
        {"fileName='a.shp'",
         "<loadShape fileName='a.shp'/>",
         {"geometry_1", "GEOMETRY_2", "Geometry_3", "name", "Name_1"},
         {"pk_uid:F", "geometry_1", "geometry_2", "geometry_3", "name", "name_1", "Geometry"},
         renamed +
             "\nWarning in SaveShape: the names of a shapefile's fields have at most 10 bytes and differ "
             "in more than letter case: 'Geometry  zz' is 'Geometry_3'."},
        {"fileName='a.gpkg' outputMode='2'",
         "<loadGeoPkg fileName='a.gpkg'/>",
         {"geometry_1", "GEOMETRY_2", "Geometry  zz", "name", "Name_1"},
         {"geometry_1", "GEOMETRY_2", "Geometry  zz", "name", "Name_1", "geometry"},
         renamed},
    };
    for (const auto& [saver, loader, fields, loaded, warnings] : cases) {
        const RunResult saved =
            run("<saveShapeGIS " + saver + " geometryCol='Geo' geometryFormat='0'/>", {table});
        ASSERT_TRUE(saved.succeeded()) << saved.all();
        EXPECT_EQ(saved.warnings(), warnings);
        // Takes the text between the first two quotes, which is the file's name as long as
        // fileName is the first attribute of a case.
        const QString file = saver.section('\'', 1, 1);
        QStringList shown;
        for (int i = 0; i < fields.size(); ++i)
            shown.append(fields[i] + " (String) = " + table.rows[0][i].text());
        EXPECT_EQ(gdalRead(file), QStringList(shown.join("; ") + "; POINT (4 50)"));

        const RunResult result = run(loader);
        EXPECT_EQ(result.all(), "");
        EXPECT_EQ(result.table.columns, loaded);
        EXPECT_EQ(evaluate(result.table.column(loaded.last())), Row{"POINT(4 50)"});
    }
}

// A name that has to change takes a number that no other column has, so that none that could stay is moved.
// Readers take a name of blanks for an empty one, which they cannot read.
TEST_F(SaveShape, ARenamedColumnLeavesTheOthersTheirNames)
{
    // Geometry_1 belongs to a column that can keep it, so 'geometry ' becomes geometry_2. In a
    // shapefile the names with K and L are equal once cut; the second would become abcdefgh_1,
    // which is taken as well, and so gets abcdefgh_2. A GeoPackage keeps both. The name of three
    // blanks becomes _0.
    const QStringList columns = {"geometry ",  "Geometry_1", "abcdefghijK", "abcdefghijL",
                                 "abcdefgh_1", "   ",        "Geo"};
    const Table table{columns, {{"a", "b", "c", "d", "e", "f", "50 4"}}};
    const std::pair<QString, QStringList> cases[] = {
        {"fileName='a.shp'", {"geometry_2", "Geometry_1", "abcdefghij", "abcdefgh_2", "abcdefgh_1", "_0"}},
        {"fileName='a.gpkg' outputMode='2'",
         {"geometry_2", "Geometry_1", "abcdefghijK", "abcdefghijL", "abcdefgh_1", "_0"}},
    };
    for (const auto& [saver, fields] : cases) {
        const RunResult saved =
            run("<saveShapeGIS " + saver + " geometryCol='Geo' geometryFormat='0'/>", {table});
        ASSERT_TRUE(saved.succeeded()) << saved.all();
        QStringList shown;
        for (int i = 0; i < fields.size(); ++i)
            shown.append(fields[i] + " (String) = " + table.rows[0][i].text());
        EXPECT_EQ(gdalRead(saver.section('\'', 1, 1)), QStringList(shown.join("; ") + "; POINT (4 50)"))
            << saved.all();
    }
    const RunResult loaded = run("<loadShape fileName='a.shp'/>");
    EXPECT_TRUE(loaded.succeeded()) << loaded.all();
    EXPECT_EQ(loaded.table.column("_0"), Row{"f"});
}

TEST_F(SaveShape, AnInputWithoutRowsWritesNothingAndSaysSo)
{
    for (const QString file : {"a.shp", "a.html", "a.gpkg"}) {
        const QString saver = QString("<saveShapeGIS fileName='%1' outputMode='%2'/>")
                                  .arg(file)
                                  .arg(file.endsWith("shp")    ? 0
                                       : file.endsWith("html") ? 1
                                                               : 2);
        const QString warning =
            "Warning in SaveShape: no row came in, and so nothing was written to '" + path(file) + "'.";
        // The first round has no old file and the second has one, which the warning then mentions
        // in a sentence of its own.
        for (const QString old : {"", " The file there is as it was."}) {
            if (!old.isEmpty())
                writeFile(file, "old");
            const RunResult result = run(saver, {geometryTable({})});
            EXPECT_TRUE(result.succeeded());
            EXPECT_EQ(result.warnings(), warning + old);
            EXPECT_EQ(exists(file), !old.isEmpty());
        }
    }
}

TEST_F(SaveShape, WritesEachGeometryFormat)
{
    // Without other columns the file gets a field FID that numbers the rows. The unreadable text
    // of format 2 becomes a feature without a geometry, so the numbers after it do not shift. The
    // rectangle "1 2 3 4" spans x from 2 to 4 and y from 1 to 3.
    const struct {
        int format;
        Row cells;
        QStringList features;
    } cases[] = {
        {1, {"1 2 3 4"}, {"FID (Integer64) = 0; POLYGON ((2 1,2 3,4 3,4 1,2 1))"}},
        {2,
         {"nonsense", "LINESTRING(0 0,1 1)", "MULTILINESTRING((0 0,1 1),(2 2,3 3))"},
         {"FID (Integer64) = 0", "FID (Integer64) = 1; LINESTRING (0 0,1 1)",
          "FID (Integer64) = 2; MULTILINESTRING ((0 0,1 1),(2 2,3 3))"}},
        {4, {base64Of("LINESTRING(0 0,1 1)")}, {"FID (Integer64) = 0; LINESTRING (0 0,1 1)"}},
        // SpatiaLite wrote the y of a point in the place of its measure.
        {3,
         {hexOf("POINTM(1 2 7)"), hexOf("POINTM(3 4 -9.5)")},
         {"FID (Integer64) = 0; POINT M (1 2 7)", "FID (Integer64) = 1; POINT M (3 4 -9.5)"}},
    };
    for (const auto& [format, cells, features] : cases) {
        const RunResult result =
            run(QString("<saveShapeGIS fileName='a.shp' geometryFormat='%1'/>").arg(format),
                {geometryTable(cells)});
        EXPECT_EQ(gdalRead("a.shp"), features) << result.all();
        EXPECT_EQ(result.hasWarning, format == 2);
    }
}

TEST_F(SaveShape, ADotInAFolderIsNoSuffix)
{
    // The last dot of the path is the one in the folder's name. Cutting there would leave v1 as
    // the base name, and the new .dbf file would take the place of this one.
    writeFile("v1.dbf", "someone else's");
    ASSERT_TRUE(
        run("<saveShapeGIS fileName='v1.0/out' createDir='1' geometryFormat='0'/>", {towns}).succeeded());
    EXPECT_EQ(readFile("v1.dbf"), "someone else's");
    EXPECT_EQ(gdalRead("v1.0/out.shp").size(), 2);
}

TEST_F(SaveShape, WritesAGeoPackage)
{
    const Table table{{"Name", "x:F", "Geometry"}, {{"", 1e121, "170000 150000"}}};
    // The names try a reserved word, quotes of both kinds with a comment mark, and a blank. They
    // go in through a variable, as a quote would end the XML attribute. In the last case the
    // user's statement registers the geometry and has to name the table itself.
    const struct {
        QString tableName;
        QString attributes;
        QString system;
    } cases[] = {
        {"Towns", "", "WGS 84"},
        {"Order", "SRID='31370'", "Lambert 72"},
        {"l'\"été\"; --", "", "WGS 84"},
        {"My towns",
         "userMakeGeom='1' userMakeGeomSQL=\"SELECT RecoverGeometryColumn('My towns','geometry',4326,'POINT')\"",
         "WGS 84"},
    };
    for (const auto& [tableName, attributes, system] : cases) {
        parameters.variables["table"] = tableName;
        const RunResult result =
            run("<saveShapeGIS fileName='a.gpkg' outputMode='2' tableName='${table}' geometryFormat='0' " +
                    attributes + "/>",
                {table});
        EXPECT_EQ(result.all(), "");
        EXPECT_EQ(gdalRead("a.gpkg"),
                  QStringList{"Name (String) = ; x (Real) = 1e+121; POINT (150000 170000)"});
        EXPECT_THAT(gdalSummary("a.gpkg"), Has(system));
        EXPECT_EQ(run("<loadGeoPkg fileName='a.gpkg' tableName='${table}'/>").table.column("x"), Row{1e121});
    }
}

TEST_F(SaveShape, AHostileColumnNameIsStoredExactlyAndRunsNothing)
{
    const QString mark = watchProbe(*this);
    QStringList names = hostileBareNames();
    for (const auto& hostile : hostileQuotedNames(Engine::SQLite))
        names.append(hostile.name);
    Row row(names.size(), "a");
    row.push_back("51 19");
    const Table input{names + QStringList{"Geometry"}, {row}};
    const RunResult saved =
        run("<saveShapeGIS fileName='a.gpkg' outputMode='2' tableName='t' geometryFormat='0'/>", {input});
    ASSERT_TRUE(saved.succeeded()) << saved.all();
    const RunResult loaded = run("<loadGeoPkg fileName='a.gpkg' tableName='t'/>");
    ASSERT_TRUE(loaded.succeeded()) << loaded.all();
    // The names must come back character for character, in one table. The geometry column alone
    // changes, from Geometry to geometry.
    EXPECT_EQ(loaded.table.columns, names + QStringList{"geometry"});
    EXPECT_FALSE(QFile::exists(mark));
}

TEST_F(SaveShape, AnOldGeoPackageTakesTheNewContentOnceNoOneElseIsWritingIt)
{
    const Table table{{"Name", "Geometry"}, {{"new", "1 2"}}};
    const QString saver = "<saveShapeGIS fileName='a.gpkg' outputMode='2' tableName='t' geometryFormat='0'/>";
    ASSERT_TRUE(run(saver, {table}).succeeded());
    // This connection holds a write transaction, so the save has to wait for the commit, which
    // comes from another thread because run blocks this one.
    SqliteDatabase other;
    ASSERT_EQ(openSqlite(other, path("a.gpkg"), SQLITE_OPEN_READWRITE), SQLITE_OK);
    ASSERT_EQ(execSqlite(other.get(), "BEGIN IMMEDIATE; CREATE TABLE mine (x)"), SQLITE_OK);
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        execSqlite(other.get(), "COMMIT");
    });
    const RunResult replaced = run(saver, {Table{{"Name", "Geometry"}, {{"newer", "3 4"}}}});
    // Joined before other is used again, so that two threads do not work with the connection at
    // the same time.
    committer.join();
    EXPECT_TRUE(replaced.succeeded()) << replaced.all();
    // The other connection sees the new content: its file was not moved away under it.
    EXPECT_EQ(selectInteger(other.get(), "SELECT count(*) FROM sqlite_master WHERE name = 'mine'"), 0);
    EXPECT_EQ(selectInteger(other.get(), "SELECT count(*) FROM t WHERE Name = 'newer'"), 1);
    EXPECT_EQ(gdalRead("a.gpkg"), QStringList{"Name (String) = newer; POINT (4 3)"});
}

TEST_F(SaveShape, AnOldGeoPackageIsKeptWhenItsStagingFolderIsReplacedWhileTheRunWrites)
{
    // Whoever may write beside the file can put another folder in the staging folder's place, with a
    // GeoPackage of theirs, while SpatiaLite writes the new one by its name. Before, the run said that the
    // old file did not exist, or the old file took the content of theirs and the run succeeded.
    const QString saver = "<saveShapeGIS fileName='a.gpkg' outputMode='2' tableName='t' geometryFormat='0'/>";
    ASSERT_TRUE(run(saver, {Table{{"Name", "Geometry"}, {{"old", "1 2"}}}}).succeeded());
    QFile::copy(path("a.gpkg"), path("theirs.gpkg"));
    SqliteDatabase theirs;
    ASSERT_EQ(openSqlite(theirs, path("theirs.gpkg"), SQLITE_OPEN_READWRITE), SQLITE_OK);
    // The copy gets an empty table t, so if its content were taken over, the last check would find
    // no feature.
    ASSERT_EQ(execSqlite(theirs.get(), "DELETE FROM t"), SQLITE_OK);
    theirs.reset();
    Table many{{"Name", "Geometry"}, {}};
    for (int row = 0; row < 100000; ++row)
        many.rows.push_back({"new", QString("%1 %2").arg(row % 90).arg(row % 180)});
    std::thread swapper([&] {
        // Gives up after 20000 tries with pauses of at least 200 microseconds, four seconds or
        // more, so that join returns even if no staging folder is found.
        for (int tries = 0; tries < 20000; ++tries) {
            const QStringList found = QDir(path("")).entryList({".staged-*"}, QDir::Dirs | QDir::Hidden);
            // A size above 0 means that writing has begun. For a file that does not exist
            // QFileInfo gives 0, so the search goes on.
            if (const QString staged = found.isEmpty() ? QString() : path(found.first());
                QFileInfo(staged + "/new/a.gpkg").size() > 0) {
                // Moves the folder away together with the file in it and puts another one under
                // the same name, which is what a writer that goes by names cannot see.
                if (QDir().rename(staged, path("moved")) && QDir().mkpath(staged + "/new"))
                    QFile::copy(path("theirs.gpkg"), staged + "/new/a.gpkg");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const RunResult replaced = run(saver, {many});
    swapper.join();
    EXPECT_THAT(replaced.errors(), Has("was replaced while the run wrote them"));
    EXPECT_EQ(gdalRead("a.gpkg"), QStringList{"Name (String) = old; POINT (2 1)"});
}

TEST_F(SaveShape, AnOldGeoPackageOfAnyPageSizeInAnyJournalModeIsReplacedInPlace)
{
    const QString saver = "<saveShapeGIS fileName='a.gpkg' outputMode='2' tableName='t' geometryFormat='0'/>";
    for (const char* mode : {"WAL", "DELETE"}) {
        // Neither the page size nor the journal mode of the old file has to match the new content.
        // The largest size here is also the largest that SQLite has.
        for (const int pageSize : {1024, 8192, 65536}) {
            SCOPED_TRACE(QString("%1, %2").arg(mode).arg(pageSize).toStdString());
            QFile::remove(path("a.gpkg"));
            SqliteDatabase old;
            ASSERT_EQ(openSqlite(old, path("a.gpkg"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
            // The page size is set before the journal mode, as SQLite does not change it once a
            // database is in WAL mode.
            ASSERT_EQ(execSqlite(old.get(), QString("PRAGMA page_size = %1; PRAGMA journal_mode = %2;"
                                                    "CREATE TABLE mine (x)")
                                                .arg(pageSize)
                                                .arg(mode)),
                      SQLITE_OK);
            const RunResult replaced = run(saver, {Table{{"Name", "Geometry"}, {{"new", "3 4"}}}});
            EXPECT_TRUE(replaced.succeeded()) << replaced.all();
            // The same file, seen by the connection that was open on it, keeps its journal mode.
            EXPECT_EQ(selectInteger(old.get(), "SELECT count(*) FROM t WHERE Name = 'new'"), 1);
            SqliteStatement pragma;
            prepareSqlite(pragma, old.get(), "PRAGMA journal_mode");
            ASSERT_EQ(sqlite3_step(pragma.get()), SQLITE_ROW);
            EXPECT_EQ(sqliteColumnText(pragma.get(), 0), QString(mode).toLower());
        }
    }
}

TEST_F(SaveShape, RunsTheUsersStatements)
{
    // The raw string has the delimiter x because the second statement contains a closing
    // parenthesis followed by a quote, which would end a plain one. ?3 is Name, ?2 is Pop, and ?4
    // and ?5 are x and y of the point.
    const RunResult result =
        run(R"x(<saveShapeGIS fileName='a.shp' geometryFormat='0' userInsert='1' userMakeGeom='1'
        userInsertSQL='INSERT INTO tmp_poly VALUES(length(?3), ?3, ?2, MakeLine(MakePoint(0,0,4326), MakePoint(?4,?5,4326)))'
        userMakeGeomSQL="SELECT RecoverGeometryColumn('tmp_poly','geometry',4326,'LINESTRING')"/>)x",
            {towns});
    // The values fill the columns by position: length(?3) is 4 and goes to Name, the town's name
    // to Pop, and 0.5 to Id. The fields' types follow the values stored and not the declared
    // types, so Pop becomes a String and Id a Real.
    EXPECT_EQ(gdalRead("a.shp").value(0),
              "Name (String) = 4; Pop (String) = Łódź; Id (Real) = 0.5; LINESTRING (0 0,19.46 51.76)")
        << result.all();
}

TEST_F(SaveShape, AFailureLeavesTheOldFile)
{
    const Table mixed = geometryTable({base64Of("POINT(1 2)"), base64Of("LINESTRING(0 0,1 1)")});
    // Ending::Failure and Ending::Stop let the rows come in and then end the input in that state,
    // so the run must not put its files in place merely because it has rows.
    const struct {
        QString attributes;
        Input input;
        QString error;
    } cases[] = {
        {"geometryFormat='0'", {towns, Ending::Failure}, ""},
        {"geometryFormat='0' outputMode='2'", {towns, Ending::Stop}, ""},
        {"geometryFormat='0' outputMode='1'", {geometryTable({"1 2"}), Ending::Failure}, ""},
        {"geometryFormat='0' outputMode='1'", {geometryTable({"1 2"}), Ending::Stop}, ""},
        {"geometryFormat='0' outputMode='1'", towns, "Error format in GPS coordinate"},
        {"geometryFormat='0' SRID='1); --'", towns, "'SRID'"},
        {"geometryFormat='0' charset='Klingon'", towns, "Could not save shp file (the character encoding"},
        {"geometryFormat='0' outputMode='2'", geometryTable({missing}),
         "Error(2): cannot write to file 'a.shp'."},
        {"geometryFormat='0' userInsert='1' userInsertSQL=' '", towns,
         "Invalid used-defined INSERT statement: ' '"},
        {"geometryFormat='0' userInsert='1' userInsertSQL='SELECT 1'", towns,
         "SaveShape: error inserting geometry on row 0"},
        {"geometryFormat='9'", towns, "GIS error: geometry not yet supported"},
        {"geometryFormat='2' outputMode='1'", towns, "Unsupported geometry format"},
        {"geometryCol='Pop'", towns, "does not have the String/Unknown meta-type"},
        {"", mixed, "Cannot RecoverGeometryColumn"},
        {"", geometryTable({missing}), "Could not save shp file"},
    };
    // The content is no real shapefile, so the bytes are compared and GDAL is not asked. The cases
    // for the other output modes write to the same name.
    writeFile("a.shp", "old");
    for (const auto& [attributes, input, error] : cases) {
        const RunResult result = run("<saveShapeGIS fileName='a.shp' " + attributes + "/>", {input});
        EXPECT_FALSE(result.succeeded()) << attributes;
        EXPECT_THAT(result.errors(), Has(error));
        EXPECT_EQ(readFile("a.shp"), "old") << attributes;
    }
    EXPECT_TRUE(run("<saveShapeGIS fileName='a.shp'/>", {geometryTable({})}).succeeded());
    EXPECT_EQ(readFile("a.shp"), "old");
}

TEST_F(SaveShape, AFullDiskLeavesTheOldFilesAsTheyWere)
{
    // 2000 points take 72 KiB in the .shp and .shx files, their long names 500 KiB in the .dbf file.
    Table many{{"Name", "Geometry"}, {}};
    for (int i = 0; i < 2000; ++i)
        many.rows.push_back(
            {QString("town %1").arg(i).repeated(30), QString("%1 %2").arg(i % 90).arg(i % 180)});
    // A write beyond the file size limit fails with EFBIG, which stands in for a full disk
    // throughout these tests.
    const QString tooLarge = std::strerror(EFBIG);
    // With 16 KiB the .shp file is too large already, as 2000 points take 28 bytes each. With 100
    // KiB it fits, and the .dbf file is the first to fail. The messages name the file at its final
    // place and not the one in the staging folder.
    for (const auto& [attributes, file, kibibytes, error] :
         std::vector<std::tuple<QString, QString, int, QString>>{
             {"", "a.shp", 16,
              "Could not save shp file (cannot write to '" + path("a.shp") + "': " + tooLarge + ")"},
             {"", "a.shp", 100,
              "Could not save shp file (cannot write to '" + path("a.dbf") + "': " + tooLarge + ")"},
             {"outputMode='2'", "a.gpkg", 16,
              "Error(2): cannot write to file 'a.gpkg'. '" + path("a.gpkg") + "': " + tooLarge}}) {
        const QString xml = "<saveShapeGIS geometryFormat='0' fileName='" + file + "' " + attributes + "/>";
        ASSERT_TRUE(run(xml, {towns}).succeeded());
        const QStringList old = gdalRead(file);
        const QStringList entries = entriesOf(path(""));
        RunResult result;
        {
            // The limit has to end with this block, since the checks after it run GDAL and the
            // next case saves again.
            const FileSizeLimit full(kibibytes * 1024);
            result = run(xml, {many});
        }
        EXPECT_TRUE(result.failed()) << file;
        EXPECT_EQ(result.errors(), error);
        EXPECT_EQ(gdalRead(file), old);
        EXPECT_EQ(old.size(), 2);
        EXPECT_EQ(entriesOf(path("")), entries);
    }
}

TEST_F(SaveShape, AStagingFolderThatRecordsAnotherFileIsLeftAndNamed)
{
    // As an archive unpacked beside the target could hold it.
    QDir().mkpath(path(".staged-abcdef"));
    writeFile(".staged-abcdef/owner", "");
    // The entry has a target that does not belong to the shapefile. The run may neither act on it
    // nor remove the folder, and has to name both in a warning while the save itself succeeds.
    writeFile(".staged-abcdef/journal",
              QString(R"([{"target":"%1","old":"o1","new":""}])").arg(path("important.txt")).toUtf8());
    writeFile("important.txt", "mine");
    const RunResult result = run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {towns});
    EXPECT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(readFile("important.txt"), "mine");
    EXPECT_EQ(result.at(LogWarning).filter(".staged-abcdef"),
              QStringList{"Warning in SaveShape: the folder '" + path(".staged-abcdef") +
                          "', which a run that ended left, is left as it is: it would move '" +
                          path("important.txt") + "', which is no part of '" + path("a.shp") + "'."});
    EXPECT_EQ(gdalRead("a.shp").size(), 2);
}

TEST_F(SaveShape, AStagingFolderThatRecordsTheTargetsOwnPartsMovesNoneOfThemInARunWithoutRows)
{
    // Written as a run on the set would write it, but by hand: none of its files is one that a run moved.
    for (const char* part : {"a.shp", "a.shx", "a.dbf"})
        writeFile(part, "old");
    QDir().mkpath(path(".staged-abcdef/new"));
    writeFile(".staged-abcdef/owner", "");
    // old-1 exists but old-0 does not, so the journal describes one part that could be put back
    // and one that could not.
    writeFile(".staged-abcdef/old-1", "planted");
    writeFile(".staged-abcdef/new/a.shp", "planted");
    writeFile(".staged-abcdef/journal", QString(R"([{"target":"%1","old":"old-0","new":""},)"
                                                R"({"target":"%2","old":"","new":"new/a.shp"},)"
                                                R"({"target":"%3","old":"old-1","new":"new/a.dbf"}])")
                                            .arg(path("a.shx"), path("a.shp"), path("a.dbf"))
                                            .toUtf8());
    // Without rows there is nothing to save, so a changed part could come from nothing but
    // following the journal.
    const RunResult result =
        run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {Table{towns.columns, {}}});
    EXPECT_TRUE(result.succeeded()) << result.all();
    for (const char* part : {"a.shp", "a.shx", "a.dbf"})
        EXPECT_EQ(readFile(part), "old") << part;
    EXPECT_THAT(result.at(LogWarning).join('\n'),
                Has("'" + path(".staged-abcdef") + "', which a run that ended left, is left as it is"));
}

TEST_F(SaveShape, ANewGeoPackageOnAFullDiskIsNamedWithTheReason)
{
    // The rows do not fit: SQLite gives up the transaction of the conversion, which then hides the error.
    Table many{{"Name", "Geometry"}, {}};
    for (int i = 0; i < 12000; ++i)
        many.rows.push_back(
            {QString("town %1 ").arg(i).repeated(30), QString("%1 %2").arg(i % 90).arg(i % 180)});
    RunResult result;
    {
        const FileSizeLimit full(1 << 20);
        result = run("<saveShapeGIS geometryFormat='0' fileName='new.gpkg' outputMode='2'/>", {many});
    }
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.errors(), "Error(2): cannot write to file 'new.gpkg'. '" + path("new.gpkg") +
                                   "': " + std::strerror(EFBIG));
    // The name is new, so nothing at all may be left: neither a partial file nor a staging folder.
    EXPECT_EQ(entriesOf(path("")), QStringList());
}

TEST_F(SaveShape, AGeoPackageThatAnotherConnectionHoldsLockedIsWaitedForTenSecondsInAll)
{
    const QString saver = "<saveShapeGIS fileName='a.gpkg' outputMode='2' tableName='t' geometryFormat='0'/>";
    const QString loader = "<loadGeoPkg fileName='a.gpkg' tableName='t'/>";
    ASSERT_TRUE(run(saver, {towns}).succeeded());
    SqliteDatabase other;
    ASSERT_EQ(openSqlite(other, path("a.gpkg"), SQLITE_OPEN_READWRITE), SQLITE_OK);
    // Neither reads nor writes pass an exclusive lock.
    ASSERT_EQ(execSqlite(other.get(), "BEGIN EXCLUSIVE; CREATE TABLE mine (x)"), SQLITE_OK);
    for (const QString& xml : {saver, loader}) {
        QElapsedTimer clock;
        clock.start();
        const RunResult result = run(xml, {towns});
        const qint64 waited = clock.elapsed();
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has("database is locked"));
        // One wait of ten seconds covers the whole run. If several steps waited ten seconds each,
        // the time would pass the upper bound, which leaves 1.5 seconds for the rest of the work.
        EXPECT_GE(waited, 10000) << xml;
        EXPECT_LT(waited, 11500) << xml;
    }
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        execSqlite(other.get(), "COMMIT");
    });
    const RunResult loaded = run(loader);
    committer.join();
    EXPECT_TRUE(loaded.succeeded()) << loaded.all();
    EXPECT_EQ(loaded.table.rows.size(), 2u);
}

TEST_F(SaveShape, AWorkTableThatCannotGrowIsBlamedOnTheDiskNotOnAGeometry)
{
    // Beyond 16 MiB the work table goes to a temporary file.
    Table many{{"Name", "Geometry"}, {}};
    // About 1100 bytes for most of the 20000 rows make some 21 MB, which is more than the 16 MiB
    // kept in memory.
    for (int i = 0; i < 20000; ++i)
        many.rows.push_back({QString("town %1 ").arg(i).repeated(100), "1 2"});
    RunResult result;
    {
        // The limit applies to the temporary file as well, so the inserts fail before there is a
        // shapefile to write.
        const FileSizeLimit full(1 << 20);
        result = run("<saveShapeGIS geometryFormat='0' fileName='a.shp'/>", {many});
    }
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), Has("SaveShape: error inserting geometry on row "));
    EXPECT_THAT(result.errors(), Has(QString("(%1)").arg(std::strerror(EFBIG))));

    // Shorter rows fit until the commit, which SQLite gives no system's reason for.
    many.rows.resize(20000 / 3);
    {
        // 6666 rows of about 1000 bytes stay below 16 MiB, so the inserts need no temporary file
        // and the failure comes later, with another message.
        const FileSizeLimit full(1 << 20);
        result = run("<saveShapeGIS geometryFormat='0' fileName='a.shp'/>", {many});
    }
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), Has("Error SQLite: Some kind of disk I/O error occurred, as the work "
                                     "database's temporary file cannot grow in '"));
    EXPECT_THAT(result.errors(), Has(QString("': %1").arg(std::strerror(EFBIG))));
}

/// Rows whose .dbf file is `kibibytes` long or a little more, with a number missing in every seventh.
Table longRecords(int kibibytes)
{
    Table table{{"Name", "n:F", "Geometry"}, {}};
    // Counts a record as 264 bytes: 1500 KiB gives 5819 rows, as 5818 * 264 = 1535952 is still
    // below 1536000. The cut to 250 gives the names one length, however many digits i has, and i +
    // 0.25 is exact in binary, so it can be compared without a tolerance.
    for (int i = 0; table.rows.size() * 264 < kibibytes * 1024u; ++i)
        table.rows.push_back({QString("record-%1;").arg(i).repeated(30).left(250),
                              i % 7 == 0 ? Value(missing) : Value(i + 0.25),
                              QString("%1 %2").arg(i % 90).arg(i % 180)});
    return table;
}

// The files are written and read through a buffer: their records straddle its ends.
TEST_F(SaveShape, AFileOfManyBuffersComesBackWhole)
{
    const Table table = longRecords(1500);
    ASSERT_TRUE(run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {table}).succeeded());
    const QStringList features = gdalRead("a.shp");
    ASSERT_EQ(features.size(), table.rows.size());
    for (const int i : {0, 993, 1000, int(table.rows.size()) - 1})
        EXPECT_EQ(features[i], QString("Name (String) = %1; n (Real) = %2; POINT (%3 %4)")
                                   .arg(table.rows[i][0].text(),
                                        i % 7 == 0 ? QString("(null)") : QString::number(i + 0.25))
                                   .arg(i % 180)
                                   .arg(i % 90));
    const Table loaded = run("<loadShape fileName='a.shp'/>").table;
    EXPECT_EQ(loaded.column("name"), table.column("Name"));
    EXPECT_EQ(loaded.column("n"), table.column("n"));
}

// The .shp and .shx files fit. The .dbf file fails in its one buffered write, or only in its header, which
// tells how many records follow and is written last: a disk that holds every record but not the mark after
// them must not leave a file of no records.
TEST_F(SaveShape, AFullDiskIsNoticedInTheLastWritesOfTheAttributes)
{
    const Table small = longRecords(100), large = longRecords(300);
    ASSERT_TRUE(run("<saveShapeGIS fileName='whole.shp' geometryFormat='0'/>", {large}).succeeded());
    // The size of the complete file, from a run without a limit. One byte less lets the records
    // through and stops the last byte, the mark after them.
    const qint64 whole = QFileInfo(path("whole.dbf")).size();
    for (const auto& [table, limit] : {std::pair(&small, qint64(60 * 1024)), std::pair(&large, whole - 1)}) {
        SCOPED_TRACE(limit);
        RunResult result;
        {
            const FileSizeLimit full(limit);
            result = run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {*table});
        }
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.errors(), "Could not save shp file (cannot write to '" + path("a.dbf") +
                                       "': " + std::strerror(EFBIG) + ")");
        // There was no a.dbf before, so an incomplete one would be new, and it must not appear
        // under its final name.
        EXPECT_FALSE(exists("a.dbf"));
    }
}

// The buffer of the attribute files against the C library's files, on the same random reads, writes and seeks
// back and forth across its ends and past the end of the file.
TEST_F(SaveShape, TheAttributeFilesBufferReadsAndWritesAsTheCLibraryDoes)
{
    SAHooks buffered = bufferedHooks();
    // These are the hooks that the shapefile library sets up by itself, over the C library, and
    // they serve as the reference for the buffered ones.
    SAHooks plain;
    SASetupDefaultHooks(&plain);
    const QByteArray ours = path("ours").toUtf8(), theirs = path("theirs").toUtf8();
    // The first round creates both files, and the second opens them again with that content, so
    // that reads and overwrites meet existing data from the start.
    for (const char* access : {"wb+", "rb+"}) {
        SCOPED_TRACE(access);
        SAFile a = buffered.FOpen(ours, access), b = plain.FOpen(theirs, access);
        ASSERT_TRUE(a && b);
        // A fixed seed gives the same steps in each run of the test, so the step number in a
        // failure can be looked at again.
        std::mt19937 random(7);
        std::vector<char> data(600000), readA(data.size()), readB(data.size());
        for (int step = 0; step < 400; ++step) {
            const auto size = SAOffset(random() % 3 == 0 ? random() % 400000 : random() % 300);
            if (random() % 3 == 0) {
                // The position may lie beyond the end of the file. A write there leaves a gap,
                // which has to read the same in both files.
                const auto at = SAOffset(random() % 1500000);
                ASSERT_EQ(buffered.FSeek(a, at, SEEK_SET), plain.FSeek(b, at, SEEK_SET));
            } else if (random() % 8 == 0) {
                ASSERT_EQ(buffered.FSeek(a, 0, SEEK_END), plain.FSeek(b, 0, SEEK_END));
            }
            ASSERT_EQ(buffered.FTell(a), plain.FTell(b)) << step;
            if (random() % 2 == 0) {
                std::generate_n(data.begin(), size, [&] { return char(random()); });
                // Between a write and a read the C library wants a seek.
                ASSERT_EQ(buffered.FWrite(data.data(), 1, size, a), plain.FWrite(data.data(), 1, size, b));
                // Seeks to where b already is, which satisfies the rule of C for a stream that
                // changes between writing and reading. The buffered file gets no such seek and has
                // to handle the change of direction by itself.
                plain.FSeek(b, plain.FTell(b), SEEK_SET);
            } else {
                // Near the end of the file fewer bytes come than were asked for, so the counts are
                // compared first and then just that many bytes.
                const SAOffset count = buffered.FRead(readA.data(), 1, size, a);
                ASSERT_EQ(count, plain.FRead(readB.data(), 1, size, b)) << step;
                ASSERT_TRUE(std::equal(readA.begin(), readA.begin() + count, readB.begin())) << step;
                plain.FSeek(b, plain.FTell(b), SEEK_SET);
            }
        }
        // Closing writes what is still in the buffer, so the files can be compared after it and
        // not before. A failure of that last write would show in the return value.
        EXPECT_EQ(buffered.FClose(a), 0);
        plain.FClose(b);
        EXPECT_EQ(readFile("ours"), readFile("theirs"));
    }
}

// The library writes the code-page file without looking whether it could be opened.
TEST_F(SaveShape, AnAttributeFileWhoseCodePageCannotBeMadeIsNoCrash)
{
    // A folder under the name of the code-page file keeps that file from being opened for writing.
    QDir().mkpath(path("a.cpg"));
    SAHooks hooks = bufferedHooks();
    const DbfFile dbf(DBFCreateLL(path("a.dbf").toUtf8(), "UTF-8", &hooks));
    EXPECT_TRUE(dbf);
    EXPECT_TRUE(QFileInfo(path("a.cpg")).isDir());
}

/// Stops the run once the rows are in, while the files are being written.
class StoppedSave : public GisFiles {
protected:
    // A message that starts this way is the sign that the rows are in and the old file is still in
    // place. The base class logs it first, and then the stop is requested.
    void log(int level, const QString& text) override
    {
        GisFiles::log(level, text);
        if (text.startsWith("SaveShape:RecoverGeometry:"))
            parameters.stop();
    }
};

TEST_F(StoppedSave, LeavesTheOldFiles)
{
    for (const auto& [file, attributes] : {std::pair("a.shp", ""), {"a.gpkg", "outputMode='2'"}}) {
        writeFile(file, "old");
        const QStringList entries = entriesOf(path(""));
        const RunResult result = run(
            QString("<saveShapeGIS geometryFormat='0' debug='1' fileName='%1' %2/>").arg(file, attributes),
            {towns});
        EXPECT_EQ(result.state, RunningState::Stopped) << file;
        EXPECT_EQ(result.errors(), "");
        EXPECT_EQ(readFile(file), "old");
        EXPECT_EQ(entriesOf(path("")), entries);
    }
}

TEST_F(SaveShape, AFileThatCannotBeWrittenFailsTheRun)
{
    // The old parts of a shapefile stay, also those that could go.
    writeFile("taken.shp", "old");
    writeFile("taken.prj", "old");
    // The .dbf part is a folder with something in it, which cannot be deleted as a file can. The
    // run has to notice this and still leave the .shp and .prj files, which it could have deleted.
    QDir().mkpath(path("taken.dbf/x"));
    // This device can be opened, but writing to it fails for want of space, so the error comes
    // from the write and not from the open.
    QFile::link("/dev/full", path("full.html"));
    // Three folder names of 199 letters, 600 characters with their slashes. Used once, the path
    // fails because the folder is not there; used twice, with createDir='1', it is refused for its
    // length of more than 1200 characters.
    const QString deep = (QString(199, 'd') + '/').repeated(3);
    for (const auto& [attributes, error] : std::vector<std::pair<QString, QString>>{
             {"fileName='taken.shp'", "Error: cannot delete old '" + path("taken.dbf") + "'."},
             {"fileName='" + deep + "a.shp'", "Could not save shp file (cannot write to"},
             {"fileName='" + deep + deep + "a.shp' createDir='1'",
              "Could not save shp file (the path is longer"},
             {"fileName='no/a.gpkg' outputMode='2'", "Error(1): cannot write to file 'no/a.gpkg'. '" +
                                                         path("no/a.gpkg") + "': cannot make a folder in '" +
                                                         path("no") + "': No such file or directory"},
             {"outputMode='2'", "names no file"},
             {"fileName='no/a.html' outputMode='1'", "ERROR: cannot open HTML file '" + path("no/a.html") +
                                                         "' for write: No such file or directory"},
             {"fileName='full.html' outputMode='1'",
              "ERROR: cannot write to HTML file '" + path("full.html") + "': No space left on device"}}) {
        const RunResult result =
            run("<saveShapeGIS geometryFormat='0' " + attributes + "/>", {geometryTable({"1 2"})});
        EXPECT_TRUE(result.failed()) << attributes;
        EXPECT_THAT(result.errors(), Has(error));
    }
    EXPECT_EQ(readFile("taken.shp") + readFile("taken.prj"), "oldold");
    EXPECT_EQ(entriesOf(path("")).filter(QRegularExpression("^\\.")), QStringList());
}

TEST_F(SaveShape, SavesItsColumns)
{
    // The item's < has to be escaped again, or the saved XML would not be well-formed. simplified
    // turns line breaks and indentation into single blanks, so the layout is not tested here.
    EXPECT_THAT(savedXml(add("<saveShapeGIS outputMode='2'><item>a&lt;</item></saveShapeGIS>")).simplified(),
                Has("minVersion='3.41' outputMode='2'> <item>a&lt;</item> </saveShapeGIS>"));
}

class WebMapPage : public GisFiles {
protected:
    RunResult write(int format, const Row& cells)
    {
        return run(
            QString("<saveShapeGIS fileName='a.html' outputMode='1' geometryFormat='%1'/>").arg(format),
            {geometryTable(cells)});
    }
};

TEST_F(WebMapPage, HoldsOneWellFormedGeometry)
{
    const Value line = base64Of("LINESTRING(0 0,1 1)");
    // A point may have a semicolon and outer blanks. The second case shows that coordinates are
    // copied as text: the quotes, <, _ and é come out as \x escapes, so that the text can end
    // neither the JavaScript string nor the HTML attribute around it.
    const struct {
        int format;
        Row cells;
        QString wkt;
    } cases[] = {
        {0, {"50.8 4.3", " 51.2;4.4 ", ""}, "MULTIPOINT((4.3 50.8),(4.4 51.2))"},
        {0, {"1e+3 \"'<_é"}, R"(MULTIPOINT((\x22\x27\x3C\x5F\xE9 1e+3)))"},
        {1, {"50 4 51 5", "0;1;2;3"}, "MULTIPOLYGON(((4 50,5 50,5 51,4 51,4 50)),((1 0,3 0,3 2,1 2,1 0)))"},
        {4,
         {missing, base64Of("POINT Z(500000 0 9)", 32631), base64Of("MULTIPOINT(1 2,3 4)")},
         "MULTIPOINT(3 0,1 2, 3 4)"},
        {4, {line, line}, "MULTILINESTRING((0 0, 1 1),(0 0, 1 1))"},
        {4,
         {line, base64Of("POINT(1 2)"), line},
         "GEOMETRYCOLLECTION(MULTILINESTRING((0 0, 1 1)),MULTIPOINT(1 2),MULTILINESTRING((0 0, 1 1)))"},
    };
    // In UTM zone 31 an x of 500000 and a y of 0 are 3 degrees east on the equator, hence the
    // point 3 0. Neighbouring geometries of one kind share a multi geometry; line, point, line
    // makes a collection of three parts in the order of the rows.
    for (const auto& [format, cells, wkt] : cases) {
        const RunResult result = write(format, cells);
        EXPECT_TRUE(result.succeeded() && result.table == geometryTable(cells)) << result.all();
        EXPECT_THAT(readFile("a.html"), Has("<body onload='app.gmap=app.init(\"" + wkt + "\");'>"));
    }
}

TEST_F(WebMapPage, LeavesOffAndSaysOnceEachSridThatSpatialiteDoesNotKnow)
{
    // SpatiaLite printed its own complaint for each such row, outside the log.
    const RunResult result = write(4, {base64Of("POINT(1 2)", 99999), base64Of("POINT(3 4)"),
                                       base64Of("POINT(5 6)", 0), base64Of("POINT(7 8)", 99999)});
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_THAT(readFile("a.html"), Has("<body onload='app.gmap=app.init(\"MULTIPOINT(3 4)\");'>"));
    const QString said = "SaveShape: row %1 has a geometry of SRID %2, which SpatiaLite does not know: it is "
                         "left off the page, as is every geometry of that SRID";
    EXPECT_EQ(result.warnings(), said.arg(0).arg(99999) + '\n' + said.arg(2).arg(0));
}

TEST_F(WebMapPage, AMalformedCellFailsTheRun)
{
    // Where a shapefile leaves out a malformed point with a warning, the page makes it an error,
    // and no file is written.
    for (const auto& [format, cell, error] : std::vector<std::tuple<int, QString, QString>>{
             {0, "50,8 4,3", "Error format in GPS coordinate"},
             {1, "1 2 3", "Error format in GIS rectangle"},
             {4, "QQ", "SaveShape BIND error on row 0 (Wrong Base64 geometry)"}}) {
        const RunResult result = write(format, {cell});
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has(error));
        EXPECT_FALSE(exists("a.html"));
    }
}

TEST_F(WebMapPage, AFullDiskLeavesTheOldPage)
{
    Row points;
    for (int i = 0; i < 200; ++i)
        points.push_back(QString("%1 %2").arg(i % 90).arg(i));
    // The first page is written to learn its size. The next call replaces it with a short page,
    // which is the one that must survive.
    ASSERT_TRUE(write(0, points).succeeded());
    const qint64 size = readFile("a.html").size();
    ASSERT_TRUE(write(0, {"1 2"}).succeeded());
    const QByteArray old = readFile("a.html");
    const QStringList entries = entriesOf(path(""));

    // Room for the geometries but not for the page around them.
    RunResult result;
    {
        const FileSizeLimit full(size - 1);
        result = write(0, points);
    }
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.errors(), "ERROR: cannot write to HTML file '" + path("a.html") + "': File too large");
    EXPECT_EQ(readFile("a.html"), old);
    EXPECT_EQ(entriesOf(path("")), entries);
}

TEST_F(WebMapPage, TakesItsAddressesFromTheSettings)
{
    write(0, {"1 2"});
    EXPECT_THAT(readFile("a.html"), testing::Not(Has("://")));

    // In the page the ampersand becomes &amp; and the quote in the key %22, so the key cannot end
    // the attribute that holds it.
    pluginSettings().setValue("WebMap/mapScriptUrl", "https://maps.example/maps/api/js");
    pluginSettings().setValue("WebMap/key", "k\"y");
    write(0, {"1 2"});
    // Removes the whole group once the page is written, so that these settings do not reach the
    // tests that run later.
    pluginSettings().remove("WebMap");
    EXPECT_THAT(readFile("a.html"),
                Has("src=\"https://maps.example/maps/api/js?libraries=drawing&amp;key=k%22y\""));
}

} // namespace

TEST_F(SaveShape, AGeometryColumnAloneMakesAFileOfEveryKind)
{
    // tmp_poly is also the name of the work table in the log of the first test, so an output table
    // of that name must not clash with it. With no column besides the geometry, the statements
    // have no list of attributes to build on.
    for (const char* table : {"tmp_poly", "t", "my table"}) {
        const RunResult result = run(QString("<saveShapeGIS fileName='g.gpkg' outputMode='2' tableName='%1' "
                                             "geometryFormat='0'/>")
                                         .arg(table),
                                     {geometryTable({"1 2", "3 4"})});
        EXPECT_TRUE(result.succeeded()) << result.all().toStdString();
        EXPECT_EQ(gdalRead("g.gpkg"), (QStringList{"POINT (2 1)", "POINT (4 3)"})) << table;
        EXPECT_EQ(run(QString("<loadGeoPkg fileName='g.gpkg' tableName='%1'/>").arg(table)).table.rows.size(),
                  2u);
    }
    ASSERT_TRUE(
        run("<saveShapeGIS fileName='g.shp' geometryFormat='0'/>", {geometryTable({"1 2"})}).succeeded());
    // A .dbf file holds one field at least.
    EXPECT_EQ(gdalRead("g.shp"), QStringList{"FID (Integer64) = 0; POINT (2 1)"});
}

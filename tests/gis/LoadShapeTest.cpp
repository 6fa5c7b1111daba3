/*
 * Checks loadShape, and in places loadGeoPkg, on files that GDAL or saveShapeGIS writes. Many
 * tests then change bytes of the .shp, .shx, .dbf or .cpg part, or put a folder, a link or a pipe
 * in the place of a file. They expect exact rows and messages or, for damage in general, that no
 * row is lost without a message. The files of a test share one folder, so a later write under the
 * same name replaces the earlier file.
 */
#include "GisFiles.h"

#include <sys/stat.h>

namespace {

using LoadShape = GisFiles;

// Gent has 0 people and no share, Nowhere a share of 0 and no people, so a loader that takes zero
// for absent, or absent for zero, shows in both columns.
constexpr char towns[] = "WKT,name,people,share\n"
                         "POINT(4.35 50.85),Liège,195000,0.25\n"
                         "POINT(3.72 51.05),Gent,0,\n"
                         ",Nowhere,,0\n";

TEST_F(LoadShape, ReadsTheRecordsAndKeepsAbsentNumbersMissing)
{
    gdalWrite("towns.shp", towns);
    // SpatiaLite's own chatter would go to standard error, beside the log.
    testing::internal::CaptureStderr();
    // Graphs hold the switch as a number, of which any but 0 is on.
    const RunResult result = run("<loadShape fileName='towns.shp' outputFileNames='2' castModeInt='1'/>");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(result.succeeded()) << result.all();
    // outputFileNames='2' gives the path without the suffix. The numbers of people and pk_uid are
    // keys because of castModeInt='1'; without it they would be ":F".
    const QString file = path("towns");
    EXPECT_EQ(result.table, (Table{{"pk_uid:K", "name", "people:K", "share:F", "Geometry", "_Filename"},
                                   {{1, "Liège", 195000, 0.25, base64Of("POINT(4.35 50.85)"), file},
                                    {2, "Gent", 0, missing, base64Of("POINT(3.72 51.05)"), file},
                                    {3, "Nowhere", missing, 0, missing, file}}}));
    EXPECT_EQ(result.all(), "");
}

TEST_F(LoadShape, FindsAbsentNumbersPastDeletedRecordsAndWithTheFilesOwnKey)
{
    // The file's own PK_UID serves as the key, and the rows come in its order, 10 before 30,
    // against the order of the records. So the missing n belongs to the first row given and the
    // missing m to the second.
    gdalWrite("a.shp", "WKT,n,PK_UID,m\nPOINT(1 1),1,30,\nPOINT(2 2),,20,\nPOINT(3 3),,10,3\n");
    QByteArray dbf = readFile("a.dbf");
    // Bytes 8 and 10 of a .dbf file begin the lengths of its header and of a record, so the sum is
    // the start of the second record, whose first byte is '*' when it is deleted. The header has
    // 32 + 3 * 32 + 1 = 129 bytes, which a signed char would turn negative without the cast.
    dbf[uchar(dbf[8]) + dbf[10]] = '*';
    writeFile("a.dbf", dbf);
    const Table table = run("<loadShape fileName='a.shp'/>").table;
    EXPECT_EQ(table.column("pk_uid"), (Row{10, 30}));
    EXPECT_EQ(table.column("n"), (Row{missing, 1}));
    EXPECT_EQ(table.column("m"), (Row{3, missing}));
}

TEST_F(LoadShape, SaysWhichIntegersOfAWideFieldWereRounded)
{
    // A field of 19 digits or more is read as floating point; a narrower one as integers, which are told
    // apart as they are read.
    const struct {
        // A double holds every integer up to 2^53 = 9007199254740992, so 9007199254740993 is
        // rounded and the number before it is not.
        const char* values;
        const char* warning;
    } cases[] = {
        {"9007199254740993,9007199254740992,-9223372036854775807,5",
         "field 'n': 2 integers, the first on row 0 (9007199254740993), lie beyond 2^53, and were rounded"},
        {"1234567890123456789,2", "field 'n': 1 integer on row 0 (1234567890123456789) lies beyond 2^53"},
        {"9007199254740992,-9007199254740992,123", nullptr},
    };
    for (const auto& c : cases) {
        QString csv = "WKT,n\n";
        for (const QString& value : QString(c.values).split(','))
            csv += "POINT(1 1)," + value + "\n";
        // This number lies beyond 2^53 too, but no case counts it: 10^18 is 2^18 * 5^18, and 5^18
        // is below 2^53, so a double holds it exactly. The warning is about rounding, not about
        // size.
        csv += "POINT(1 1),1000000000000000000\n"; // the field's width
        gdalWrite("a.shp", csv.toUtf8());
        const RunResult result = run("<loadShape fileName='a.shp'/>");
        SCOPED_TRACE(c.values);
        ASSERT_TRUE(result.succeeded()) << result.all();
        if (c.warning)
            EXPECT_THAT(result.warnings(), Has(c.warning));
        else
            EXPECT_EQ(result.all(), "");
    }
}

// What loadShape gives has such a column, so every file that is loaded and saved again has the field.
TEST_F(LoadShape, AFieldWithTheKeysNameKeepsItsValuesWhateverTheyAre)
{
    // Only the first list consists of whole numbers without a repeat. The others have a fraction,
    // texts or a repeated value, so they cannot serve as the table's own key.
    const std::pair<QString, Row> cases[] = {
        {"pk_uid:F", {1, 2, 3}}, {"pk_uid:F", {3, 0.5, 2}}, {"pk_uid", {"c", "a", "b"}},
        {"pk_uid:F", {1, 2, 1}}, {"pk_uid:K", {1, 2, 1}},   {"pk_uid", {"a", "b", "a"}},
    };
    // The missing number in the middle shows whether absent values still find their records when
    // pk_uid cannot tell the records apart.
    const Row numbers = {5, missing, 7};
    for (const auto& [column, keys] : cases) {
        SCOPED_TRACE(qPrintable(column));
        Table table{{column, "n:F", "Geometry"}, {}};
        for (int i = 0; i < 3; ++i)
            table.rows.push_back({keys[i], numbers[i], "1 2"});
        ASSERT_TRUE(run("<saveShapeGIS fileName='a.shp' geometryFormat='0'/>", {table}).succeeded());
        const RunResult result = run("<loadShape fileName='a.shp'/>");
        EXPECT_EQ(result.table.column("pk_uid"), keys) << result.all();
        EXPECT_EQ(result.table.column("n"), numbers);
    }
}

TEST_F(LoadShape, ReadsAPatternInNameOrderAndSkipsWhatFails)
{
    gdalWrite("A empty.shp", "WKT,n\nPOINT(0 0),0\n", {"-where", "n = 1"});
    gdalWrite("B.shp", "WKT,n\nPOINT(1 1),1\n");
    gdalWrite("a.shp", "WKT,n\nPOINT(2 2),2\n");
    writeFile("b broken.shp", "nothing");
    gdalWrite("c.shp", "WKT,n,more\nPOINT(0 0),0,0\n");
    gdalWrite("d.shp", "WKT,other\nPOINT(0 0),0\n");
    gdalWrite("e.shp", "WKT,n\nPOINT(0 0),text\n");
    gdalWrite("f.shp", "WKT,n\nPOINT(3 3),3\n");

    // The pattern matches in any letter case, but the names sort with capitals first, so B gives 1
    // before a gives 2. B is the first file with rows and sets the columns: c has one more, d
    // another name and e another type, so these are skipped, and f still follows.
    RunResult result = run("<loadShape fileName='*.SHP' allowError='1'/>");
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    EXPECT_EQ(result.table.column("n"), (Row{1, 2, 3}));
    EXPECT_THAT(
        result.at(LogError),
        testing::ElementsAre(
            "loadShapeFile Error(3): could not load file '" + path("A empty") + "'",
            Has("loadShapeFile Error(1): could not load file '" + path("b broken") + "': "),
            Has("Error(9): The file '" + path("c") +
                "' returned the wrong number of columns (valid=3/current=4)."),
            Has("Error(11): The column 'other' does not match the name used in previous geometries(n)."),
            Has("Error(12): The meta-type of the column 'n'")));

    // Without allowError the run still gets past the empty file, gives the rows of B and a, and
    // ends before it reaches f.
    result = run("<loadShape fileName='*.shp' reprojection='0'/>");
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.table.column("n"), (Row{1, 2}));
}

// Both loaders list their files alike.
TEST_F(LoadShape, ANameAsWrittenIsThatFileAloneWhereOthersDifferInLetterCase)
{
    // The two names can stand side by side only where the file system tells letter case apart.
    gdalWrite("zones.shp", "WKT,n\nPOINT(1 1),1\n");
    gdalWrite("Zones.shp", "WKT,n\nPOINT(2 2),2\n");
    gdalWrite("a.gpkg", "WKT,n\nPOINT(1 1),1\n");
    // gdalWrite names the layer only for a suffix in small letters, so this file has to ask for
    // "layer" itself.
    gdalWrite("A.GPKG", "WKT,n\nPOINT(2 2),2\n", {"-nln", "layer"});
    const std::pair<QString, Row> cases[] = {
        {"<loadShape fileName='zones.shp'/>", {1}},
        {"<loadShape fileName='Zones.shp'/>", {2}},
        // A name that is no file as written, and a pattern, match in any letter case.
        {"<loadShape fileName='ZONES.shp'/>", {2, 1}},
        {"<loadShape fileName='?ones.shp'/>", {2, 1}},
        {"<loadGeoPkg fileName='a.gpkg' tableName='layer'/>", {1}},
        {"<loadGeoPkg fileName='A.GPKG' tableName='layer'/>", {2}},
        {"<loadGeoPkg fileName='a.GPKG' tableName='layer'/>", {2, 1}},
        {"<loadGeoPkg fileName='a.*' tableName='layer'/>", {2, 1}},
    };
    for (const auto& [xml, rows] : cases) {
        const RunResult result = run(xml);
        EXPECT_TRUE(result.succeeded()) << xml << result.all();
        EXPECT_EQ(result.table.column("n"), rows) << xml;
    }
}

// Brackets in a name that is a file, and a folder or a broken link as written, beside a file that differs in
// letter case or that the brackets would match: the name is what is read, or what the message names.
TEST_F(LoadShape, ANameAsWrittenWinsAlsoWithBracketsOrWhereItIsNoFile)
{
    // Read as a pattern, z[1].shp would match z1.shp, whose n is 2; the file of that very name has
    // 1.
    gdalWrite("z[1].shp", "WKT,n\nPOINT(1 1),1\n");
    gdalWrite("z1.shp", "WKT,n\nPOINT(2 2),2\n");
    gdalWrite("BOX.shp", "WKT,n\nPOINT(3 3),3\n");
    ASSERT_TRUE(QDir().mkpath(path("box.shp")));
    gdalWrite("LINK.GPKG", "WKT,n\nPOINT(4 4),4\n", {"-nln", "layer"});
    // The target of the link does not exist, but the name of the link does, so LINK.GPKG must not
    // be read in its place.
    ASSERT_TRUE(QFile::link(path("nowhere.gpkg"), path("link.gpkg")));
    const std::pair<QString, QString> cases[] = {
        {"<loadShape fileName='z[1].shp'/>", ""},
        {"<loadShape fileName='box.shp'/>", path("box.shp") + "': file to open is a directory"},
        {"<loadGeoPkg fileName='link.gpkg' tableName='layer'/>", path("link.gpkg") + "': No such file"},
    };
    for (const auto& [xml, problem] : cases) {
        const RunResult result = run(xml);
        EXPECT_EQ(result.succeeded(), problem.isEmpty()) << xml << result.all();
        if (problem.isEmpty()) {
            EXPECT_EQ(result.table.column("n"), Row{1}) << xml;
        } else {
            EXPECT_TRUE(result.table.rows.empty()) << xml;
            EXPECT_THAT(result.at(LogError), testing::ElementsAre(Has(problem))) << xml;
        }
    }
    // The brackets still match where no file has the name as written; one that none closes is itself.
    for (const auto& [pattern, rows] :
         {std::pair{"z[12].shp", Row{2}}, {"z[*.shp", Row{1}}, {"Z[1*.SHP", Row{1}}})
        EXPECT_EQ(run(QString("<loadShape fileName='%1'/>").arg(pattern)).table.column("n"), rows) << pattern;
}

// A part that is a pipe, as an archive may hold one, would wait for a writer that never comes.
TEST_F(LoadShape, APartThatIsNoPlainFileFailsTheFileAndNoneIsWaitedFor)
{
    for (const QString suffix : {"shp", "shx", "dbf", "cpg"}) {
        // Each round has a base name of its own; otherwise GDAL would write to the pipe that the
        // round before left behind.
        const QString base = "pipe" + suffix;
        gdalWrite(base + ".shp", "WKT,n\nPOINT(1 1),1\n");
        // GDAL writes no .cpg file here, so for that suffix there is nothing to remove, and the
        // result is not checked.
        QFile::remove(path(base + '.' + suffix));
        ASSERT_EQ(mkfifo(QFile::encodeName(path(base + '.' + suffix)).constData(), 0600), 0);
        const RunResult result = run("<loadShape fileName='" + base + ".shp'/>");
        // The rows can be read without a .cpg file, so a pipe in its place is passed over and not
        // an error.
        if (suffix == "cpg") {
            EXPECT_EQ(result.table.column("n"), Row{1}) << result.all();
        } else {
            EXPECT_THAT(result.at(LogError),
                        testing::ElementsAre(Has(path(base + '.' + suffix) + "': it is no plain file")))
                << suffix.toStdString();
        }
    }
}

// As other programs may write them.
TEST_F(LoadShape, AFieldNamedAsTheGeometryIsRenamed)
{
    // The table took a field "geometry" with blanks at its end for the geometry column: the run handed on the
    // field's texts as the geometries. A 'z' of a name here becomes a blank in the .dbf file, and "nZme" the
    // "NAME" that GDAL would not write beside "name".
    const struct {
        QByteArray fields;
        QStringList columns; ///< after the key
        QString warning;
    } cases[] = {
        {"GEOMETRY",
         {"col_0", "Geometry"},
         "renaming the second occurrence in table \"shapetable\" as \"COL_0\""},
        {"geometryz", {"col_0", "Geometry"}, "field 1, 'geometry ', is read as 'col_0'"},
        // Neither the new name nor the one under which the geometries are loaded may be a field's.
        {"COL_0,GEOMETRYzz,Geometry_1",
         {"col_0", "col_1", "geometry_1", "Geometry"},
         "field 2, 'GEOMETRY  ', is read as 'col_1'"},
        {"name,nZme,Geometryz",
         {"name", "col_0", "col_1", "Geometry"},
         "field 3, 'Geometry ', is read as 'col_1'"},
    };
    for (const auto& [fields, columns, warning] : cases) {
        SCOPED_TRACE(fields.constData());
        const QList<QByteArray> names = fields.split(',');
        QByteArray values;
        Row expected;
        // Every field gets a value of its own, v1, v2 and so on, so that a value that lands under
        // another field's name shows.
        for (int field = 1; field <= names.size(); ++field) {
            values += ",v" + QByteArray::number(field);
            expected.push_back(QString("v%1").arg(field));
        }
        gdalWrite("a.shp", "WKT," + fields + "\nPOINT(1 2)" + values + "\n");
        QByteArray dbf = readFile("a.dbf");
        // Each name is replaced by one of the same length, so no offset in the file moves. A .dbf
        // file has room for names of 10 characters, which "GEOMETRYzz" fills.
        for (const QByteArray& name : names)
            dbf.replace(name, QByteArray(name).replace('z', ' ').replace("nZme", "NAME"));
        writeFile("a.dbf", dbf);

        const RunResult result = run("<loadShape fileName='a.shp'/>");
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(result.table.columns, QStringList{"pk_uid:F"} + columns);
        EXPECT_EQ(evaluate(result.table.column("Geometry")), Row{"POINT(1 2)"});
        Row loaded;
        for (const QString& column : columns.mid(0, names.size()))
            loaded.push_back(result.table.column(column).at(0));
        EXPECT_EQ(loaded, expected);
        EXPECT_THAT(result.warnings(), Has(warning));
    }
}

TEST_F(LoadShape, APartWithoutVerticesOrAFieldOfNoBytesIsDamage)
{
    // The fields after one of no bytes were read from its bytes. A line or ring of one vertex, or a ring of
    // one vertex twice, is read: every action takes it for malformed.
    const QString damaged = "record 1 of '" + path("a.shp") + "' is damaged";
    const struct {
        QByteArray wkt;
        // Within a record the second part's start follows the type, the box, two counts and the
        // first part's start: 4 + 32 + 4 + 4 + 4 = 48. The lines have 2 + 3 vertices, so a start
        // of 0 empties the first part and 5 the second, while 1 and 4 leave a part of one vertex.
        // In the .dbf file the first field's description starts at 32 and holds the field's length
        // at 16.
        int at; ///< in the record, of the start of its second part, or in the .dbf
        char byte;
        QString problem;
    } cases[] = {
        {"MULTILINESTRING((0 0,1 1),(2 2,3 3,4 4))", 48, 0, damaged},
        {"MULTILINESTRING((0 0,1 1),(2 2,3 3,4 4))", 48, 5, damaged},
        {"MULTILINESTRING((0 0,1 1),(2 2,3 3,4 4))", 48, 1, {}},
        {"MULTILINESTRING((0 0,1 1),(2 2,3 3,4 4))", 48, 4, {}},
        {"POLYGON((0 0,9 0,9 9,0 0),(5 1,8 1,8 4,5 1))", 48, 7, {}},
        {"POLYGON((0 0,9 0,9 9,0 0),(5 1,8 1,8 4,5 1,5 1))", 48, 7, {}}, // the last two of the hole
        {"POINT(1 2)", 32 + 16, 0, "field 1 of the .dbf file is 0 bytes long"},
        {"POINT(1 2)", 32 + 16, 1, {}},
    };
    for (const auto& [wkt, at, byte, problem] : cases) {
        gdalWrite("a.shp", "WKT,name,n\n\"" + wkt + "\",Ghent,1\n");
        const QString part = wkt.startsWith("POINT") ? "a.dbf" : "a.shp";
        // The content of the first record follows the file's header of 100 bytes and the record's
        // own of 8.
        constexpr int record = 100 + 8;
        writeFile(part, readFile(part).replace(part == "a.dbf" ? at : record + at, 1, &byte, 1));
        const RunResult result = run("<loadShape fileName='a.shp'/>");
        if (problem.isEmpty()) {
            ASSERT_TRUE(result.succeeded()) << wkt.constData() << result.all();
            EXPECT_EQ(result.table.rows.size(), 1);
        } else {
            EXPECT_TRUE(result.failed());
            EXPECT_THAT(result.errors(), Has(problem)) << wkt.constData() << int(byte);
        }
    }
}

TEST_F(LoadShape, TakesFilesEncodingsAndSridsFromTheInput)
{
    // The two files differ in encoding and SRID, and b begins with a record without a geometry. So
    // the settings must be taken anew for each file, and reprojection must pass over an absent
    // geometry.
    gdalWrite("a.shp", "WKT,name\nPOINT(4 50),é\n");
    gdalWrite("b.shp", "WKT,name\n,first\nPOINT Z(500000 0 9),Łódź\n",
              {"-lco", "ENCODING=UTF-8", "-nlt", "POINTZ"});
    const QString xml = "<loadShape mode='1' encodingMode='1' sridMode='1' allowError='1'/>";
    // The second name comes without its suffix. The easting 500000 in EPSG:32631 is 3 degrees
    // east, and the geometries of both files end up with the SRID 4326.
    const RunResult result = run(
        xml, {Table{{"filePath", "charset", "srid:K"}, {{"a.shp", "CP1252", 4326}, {"b", "UTF-8", 32631}}}});
    EXPECT_EQ(result.table.column("name"), (Row{"é", "first", "Łódź"})) << result.all();
    EXPECT_EQ(evaluate(result.table.column("Geometry")), (Row{"POINT(4 50)", missing, "POINT(3 0)"}));
    EXPECT_EQ(evaluate(result.table.column("Geometry"), "Srid(g)"), (Row{"4326", missing, "4326"}));

    // A column that is not there fails the run even with allowError, which lets files be skipped
    // but not wrong settings.
    for (const auto& [columns, message] : std::vector<std::pair<QStringList, QString>>{
             {{"path", "charset", "srid"},
              "Could not find the filename column 'filePath'. Its columns are 'path', 'charset' and 'srid'."},
             {{"filePath", "a", "srid"},
              "Could not find the character encoding column 'charset'. Its columns are 'filePath', 'a' and "
              "'srid'."},
             {{"filePath", "charset", "a"},
              "Could not find the SRID column 'srid'. Its columns are 'filePath', 'charset' and 'a'."}}) {
        const RunResult refused = run(xml, {Table{columns, {{"a", "b", "c"}}}});
        EXPECT_TRUE(refused.failed());
        EXPECT_EQ(refused.errors(), message);
    }

    // Any other value than 1 takes the constants.
    const RunResult constants = run("<loadShape mode='1' encodingMode='2' sridMode='-1' charset='CP1252'/>",
                                    {Table{{"filePath"}, {{"a.shp"}}}});
    // The table has no column for a charset or an SRID, so the run would fail if either were
    // looked for.
    EXPECT_EQ(constants.table.column("name"), Row{"é"}) << constants.all();
}

// What the graph sets, as a constant or by a column, goes before the .cpg file, and that before
// the default CP1252. A warning comes where the .cpg names an unknown encoding or another than the
// one used. So setting charset to the default is not the same as leaving it out, and saving must
// keep it.
TEST_F(LoadShape, ReadsTheEncodingThatTheCodePageNamesUnlessTheGraphSetsOne)
{
    const Table liege{{"name", "Geometry"}, {{"Liège", "50.6 5.6"}}};
    ASSERT_TRUE(run("<saveShapeGIS fileName='saved.shp' geometryFormat='0'/>", {liege}).succeeded());
    ASSERT_EQ(readFile("saved.cpg"), "UTF-8");
    const QString saved = path("saved");
    const QString warning = "Warning in loadShape: '" + saved + ".cpg' says that the texts of '" + saved +
                            "' are in %1, but they are read as CP1252, which %2.";
    // In UTF-8 the è is the two bytes C3 A8, which CP1252 reads as Ã and ¨, so "LiÃ¨ge" marks a
    // text read in the wrong encoding. Each case has the attributes, the content of the .cpg, the
    // name expected and the warning.
    const std::tuple<QString, QByteArray, Value, QString> cases[] = {
        {"", "UTF-8", "Liège", ""},
        {"", "65001", "Liège", ""},
        // As Notepad saves it.
        {"", "\xEF\xBB\xBFUTF-8\r\n", "Liège", ""},
        {"mode='1' encodingMode='1' charsetCol=''", "UTF-8", "Liège", ""},
        {"", "Klingon", "LiÃ¨ge",
         warning.arg("Klingon", "is the default, as no encoding of that name is known")},
        {"", {}, "LiÃ¨ge", ""},
        {"charset='CP1252'", "UTF-8", "LiÃ¨ge", warning.arg("UTF-8", "the attribute charset names")},
        {"charset='utf8'", "UTF-8", "Liège", ""},
    };
    for (const auto& [attributes, codePage, name, warns] : cases) {
        SCOPED_TRACE((attributes + ' ' + codePage).toStdString());
        QFile::remove(path("saved.cpg"));
        // A null QByteArray stands for no .cpg file at all, which is no reason for a warning.
        if (!codePage.isNull())
            writeFile("saved.cpg", codePage);
        const std::vector<Input> input = attributes.contains("mode")
                                             ? std::vector<Input>{Table{{"filePath"}, {{"saved"}}}}
                                             : std::vector<Input>{};
        const RunResult result = run("<loadShape fileName='saved.shp' " + attributes + "/>", input);
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(result.table.column("name"), Row{name});
        EXPECT_EQ(result.warnings(), warns);
    }
    // The default that the graph sets is kept.
    EXPECT_THAT(savedXml(add("<loadShape id='1' charset='CP1252'/>")), Has("charset='CP1252'"));
    writeFile("saved.cpg", "UTF-8");
    RunResult result;

    // GDAL names the encoding it was asked for, and writes no .cpg for its own default.
    gdalWrite("gdal.shp", "WKT,name\nPOINT(4 50),é\n", {"-lco", "ENCODING=CP1252"});
    ASSERT_EQ(readFile("gdal.cpg"), "CP1252");
    EXPECT_EQ(run("<loadShape fileName='gdal.shp'/>").all(), "");
    gdalWrite("plain.shp", "WKT,name\nPOINT(4 50),é\n");
    ASSERT_FALSE(exists("plain.cpg"));
    EXPECT_EQ(run("<loadShape fileName='plain.shp'/>").all(), "");

    // The spellings that .cpg files use; what cannot be read as the name of an encoding says nothing.
    const std::tuple<QByteArray, QString, bool> spellings[] = {
        {"65001", "UTF-8", false},
        {"UTF8\r\n", "utf-8", false},
        {"1252", "CP1252", false},
        {"ANSI 1252", "cp1252", false},
        {"Windows-1252", "CP1252", false},
        {"88591", "ISO-8859-1", false},
        {"ISO 8859-1", "latin1", false},
        {"28591", "ISO8859-1", false},
        {"ISO-8859-1", "CP1252", true},
        {"UTF-8", "ISO-8859-15", true},
        {"65001", "CP1252", true},
        {"", "CP1252", false},
        {"\x01\xff\xfe", "CP1252", false},
        // The C library's other names of one encoding.
        {"LATIN9", "ISO-8859-15", false},
        {"GBK", "CP936", false},
        {"MS-ANSI", "cp1252", false},
        {"LATIN9", "ISO-8859-1", true},
    };
    // Encodings are compared, not their spellings: "ANSI 1252" and "cp1252" agree, while "LATIN9"
    // and "ISO-8859-1" do not.
    for (const auto& [codePage, charset, warns] : spellings) {
        SCOPED_TRACE(codePage.toStdString() + " / " + charset.toStdString());
        writeFile("saved.cpg", codePage);
        result = run("<loadShape fileName='saved.shp' charset='" + charset + "'/>");
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(result.at(LogWarning).size(), warns ? 1 : 0) << result.all();
        if (warns) {
            EXPECT_THAT(result.all(), Has("are in " + codePage + ", but they are read as " + charset));
        }
    }
    // A folder in the place of the .cpg file counts as none: the default encoding is used and
    // nothing is logged.
    QFile::remove(path("gdal.cpg"));
    QDir().mkdir(path("gdal.cpg"));
    EXPECT_EQ(run("<loadShape fileName='gdal.shp'/>").all(), "");

    // One warning a file, naming the column that chose its encoding.
    writeFile("saved.cpg", "UTF-8");
    // The same file is read twice, and only the charset of the first row goes against the .cpg.
    result = run("<loadShape mode='1' encodingMode='1' charsetCol='enc'/>",
                 {Table{{"filePath", "enc"}, {{"saved.shp", "CP1252"}, {"saved.shp", "UTF-8"}}}});
    EXPECT_EQ(result.table.column("name"), (Row{"LiÃ¨ge", "Liège"}));
    EXPECT_EQ(result.warnings(),
              "Warning in loadShape: '" + saved + ".cpg' says that the texts of '" + saved +
                  "' are in UTF-8, but they are read as CP1252, which the column 'enc' gives.");
}

TEST_F(LoadShape, AFileNameFromTheInputDoesNotReadTheEnvironment)
{
    gdalWrite("towns.shp", towns);
    // Were the environment read, the first row would load the towns too and give six names in
    // place of three. The variable v, which the parameters define, is still filled in.
    qputenv("GIS_TEST_SECRET", "towns");
    parameters.variables = {{"v", "towns"}};
    const RunResult result = run("<loadShape mode='1' allowError='1'/>",
                                 {Table{{"filePath"}, {{"${GIS_TEST_SECRET}.shp"}, {"${v}.shp"}}}});
    EXPECT_EQ(result.table.column("name"), (Row{"Liège", "Gent", "Nowhere"})) << result.all();
    EXPECT_THAT(result.all(), Has(path("${GIS_TEST_SECRET}")));
}

TEST_F(LoadShape, AGeometryThatCannotBeReprojectedIsAnError)
{
    gdalWrite("a.shp", "WKT,n\nPOINT(500000 0),1\nPOINT(1e30 1e30),2\n");
    // With 32631 the second point cannot be turned into degrees, and it fails the whole file: the
    // first, good row is not given either. 99999 is no known SRID and "none" is no number, so
    // there is nothing to reproject from.
    for (const QString srid : {"32631", "99999", "none"}) {
        const RunResult result = run("<loadShape fileName='a.shp' SRID='" + srid + "'/>");
        EXPECT_TRUE(result.failed() && result.table.rows.empty()) << srid;
        EXPECT_THAT(result.errors(),
                    Has("loadShapeFile Error(6): could not load file '" + path("a") + "': "));
    }
    // A text that is no number is the SRID 0, with a word that says so.
    const QString warning =
        "Warning in loadShape: %1 'EPSG:4326', which is no whole number: the geometries of '" + path("a") +
        "' get the SRID 0.";
    EXPECT_EQ(run("<loadShape fileName='a.shp' SRID='EPSG:4326'/>").warnings(), warning.arg("SRID is"));
    EXPECT_EQ(run("<loadShape mode='1' sridMode='1' reprojection='0'/>",
                  {Table{{"filePath", "srid"}, {{"a.shp", "EPSG:4326"}}}})
                  .warnings(),
              warning.arg("the column 'srid' holds"));
    EXPECT_EQ(run("<loadShape fileName='a.shp' SRID=' 4326 ' reprojection='0'/>").all(), "");
}

TEST_F(LoadShape, LongNamesGiveAMessage)
{
    // Each level adds 200 characters, its name staying below the 255 that common file systems
    // allow. So 3 levels make 600 characters and 6 make 1200.
    const auto deep = [](int levels) { return (QString(199, 'd') + '/').repeated(levels); };
    gdalWrite("a.shp", towns);
    for (const QString suffix : {"shp", "shx", "dbf"})
        for (int levels : {3, 6})
            writeFile(deep(levels) + "a." + suffix, readFile("a." + suffix));
    EXPECT_EQ(run("<loadShape fileName='" + deep(3) + "a.shp'/>").table.rows.size(), 3u);

    writeFile(deep(3) + "a.dbf", readFile("a.dbf").replace(0, 1, "0"));
    // The cases are an absent file, one with a damaged .dbf, an intact one whose path is too long
    // to be loaded, an encoding name of over 2000 characters, a pattern without a match, and no
    // file name at all.
    for (const QString& attributes :
         {"fileName='" + deep(3) + "absent.shp'", "fileName='" + deep(3) + "a.shp'",
          "fileName='" + deep(6) + "a.shp'", "fileName='a.shp' charset='CP1252//" + QString(2000, '/') + "'",
          QString("fileName='none*.shp'"), QString()}) {
        const RunResult result = run("<loadShape " + attributes + "/>");
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has("loadShapeFile Error(1)"));
    }
}

// The parameter is the WKT of the geometry that both records of the file hold, so each kind of
// shape goes through the same damage.
class DamagedShapefile : public GisFiles, public testing::WithParamInterface<const char*> {};

TEST_P(DamagedShapefile, GivesAllItsRowsOrAMessage)
{
    const QByteArray geometry = GetParam();
    gdalWrite("a.shp", "WKT,n\n\"" + geometry + "\",1\n\"" + geometry + "\",2\n");
    ActionItem& load = add("<loadShape fileName='a.shp'/>");
    // The first record of the .shp has its content from 100 + 8 = 108 on, so 144 lies just past
    // its type of 4 bytes and, where it has one, its box of 32. The .shx has 100 + 2 * 8 = 116
    // bytes, so the offsets from 144 on are skipped for it.
    for (const QString name : {"a.shp", "a.shx", "a.dbf"}) {
        const QByteArray whole = readFile(name);
        // Accepts two outcomes: a failure with Error(1), or both rows. Which of them comes is left
        // open, because a changed field need not matter for reading the rows; a row lost without a
        // message is what must not happen.
        const auto check = [&](const QByteArray& content) {
            writeFile(name, content);
            const RunResult result = run(load);
            EXPECT_TRUE(result.failed() ? result.errors().contains("Error(1)")
                                        : result.table.rows.size() == 2)
                << name << ' ' << content.toHex().toStdString() << result.all();
            return result.failed();
        };
        // check() leaves the shortened file in place, and the run after it reads the message from
        // that. In the .shx file 8 bytes are one whole entry.
        EXPECT_TRUE(check(whole.chopped(8))) << name;
        // A short index would otherwise pass for one of fewer records.
        EXPECT_THAT(run(load).errors(), Has(name == "a.shp" ? "is damaged" : "is truncated")) << name;
        // The counts and lengths of the headers and of the first record.
        for (int at :
             name == "a.dbf" ? QList{0, 4, 8, 40, 48} : QList{24, 32, 100, 104, 108, 144, 148, 152, 156})
            for (const char* bytes : {"\xff\xff\xff\x7f", "\x00\x00\x00\x05"})
                if (at + 4 <= whole.size())
                    check(QByteArray(whole).replace(at, 4, bytes, 4));
        // Puts the whole part back, so that the next one is damaged beside intact ones.
        writeFile(name, whole);
    }
}

// At 144 the lines and the polygon have their number of parts, but the multipoint its number of
// points, so the same offsets damage different fields from shape to shape.
INSTANTIATE_TEST_SUITE_P(Shapes, DamagedShapefile,
                         testing::Values("POINT Z(1 2 3)", "MULTIPOINT(1 2,3 4)",
                                         "MULTILINESTRING Z((1 2 3,4 5 6),(0 0 0,1 1 1))",
                                         "POLYGON((0 0,9 0,9 9,0 0),(5 1,8 1,8 4,5 1))"));

} // namespace

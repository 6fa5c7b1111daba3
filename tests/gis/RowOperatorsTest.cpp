/*
 * Feeds small in-memory tables through the GIS row operators, each given as an XML element, and
 * compares the rows, column names and log texts that come out. The functions run and converted use
 * a new workbench for each call; tests that need a variable or two runs of one action build their
 * own. Blobs are checked with evaluate, which applies a SpatiaLite expression to each geometry g.
 * Point and rectangle texts put latitude first but WKT puts x first, so "50.85 4.35" is POINT(4.35
 * 50.85). Many messages are compared whole, so a changed wording in an operator has to be changed
 * here as well.
 */
#include "Geometries.h"

using testing::DoubleNear;
using testing::ElementsAre;

namespace {

// Each call has a workbench of its own, so no variable, counter or log entry passes from one run
// to the next. A test that looks at a second run of the same action must add that action to a
// named bench instead.
RunResult run(const QString& xml, const Input& input)
{
    return Workbench().run(xml, {input});
}

/// The "Geometry" cells that a run gives for these.
Row converted(const QString& xml, const Row& cells)
{
    const RunResult result = run(xml, geometryTable(cells));
    EXPECT_TRUE(result.succeeded()) << xml << result.all();
    return result.table.rows.empty() ? Row() : result.table.column("Geometry");
}

const QString line = "LINESTRING(0 0, 10 0)";

// Each case must fail with its one error text and an empty table, so the refusal has to come
// before a row is handed on. Number settings such as distance become part of the SQL text, as
// DebugShowsTheStatement shows, which is why '1)) --' must be stopped before the statement is
// built.
TEST(GisRowOperator, RefusesWhatItCannotRun)
{
    // The first arg call fills %1 with the number and the second fills %2 and %3 in one go, so a
    // percent sign in either text would not be taken for a placeholder. Without a list of formats
    // the message names all five.
    const auto unsupported = [](const QString& action, int format, const QString& formats = {}) {
        return QString("Error: unsupported geometry type: geometryFormat='%1'; %2 takes %3.")
            .arg(format)
            .arg(action, formats.isEmpty()
                             ? "0 (point), 1 (rectangle), 2 (WKT), 3 (hexadecimal) or 4 (Base64)"
                             : formats);
    };
    const QString textsAndBlobs = "2 (WKT), 3 (hexadecimal) or 4 (Base64)";
    const QString notText = " column 'n' on pin 0 does not have the String/Unknown meta-type.";
    // Some operators word the refusal differently, and replace puts their wording over the common
    // text. For geometryFormatDest='5' it turns "Error: unsupported geometry type:
    // geometryFormat='5'; ..." into "Unsupported GIS conversion: geometryFormatDest='5'; ..." and
    // keeps the list of formats.
    const std::pair<QString, QString> cases[] = {
        {"ExpandGIS geometryCol='x'",
         "Error: Cannot find column 'x' on pin 0. Its columns are 'Geometry', 'Point' and 'n'."},
        {"ExpandGIS geometryCol='n'", "Error: the geometry" + notText},
        {"ExpandGIS geometryFormat='7'", unsupported("ExpandGIS", 7)},
        {"ExpandGIS distance='1)) --'",
         "ERROR: ExpandGIS: the setting 'distance' is '1)) --'; it must be a number."},
        {"ExpandGIS quadrantsegments='2.5'",
         "ERROR: ExpandGIS: the setting 'quadrantsegments' is '2.5'; it must be an integer."},
        {"SimplifyGIS geometryFormat='1'", unsupported("SimplifyGIS", 1, textsAndBlobs)},
        {"SimplifyGIS tolerance=''",
         "ERROR: SimplifyGIS: the setting 'tolerance' is ''; it must be a number."},
        {"ConvertGIS geometryFormat='0' geometryFormatDest='1'",
         "Unsupported conversion: cannot convert from a Point-Geometry to a Rectangle-Geometry"},
        {"ConvertGIS geometryFormatDest='5'",
         unsupported("ConvertGIS", 5)
             .replace("Error: unsupported geometry type", "Unsupported GIS conversion")
             .replace("geometryFormat=", "geometryFormatDest=")},
        {"ConvertGIS geometryFormat='7'", unsupported("ConvertGIS", 7)},
        {"ConvertGIS geometryFormat='0' geometryFormatDest='4' SRID='x'",
         "ERROR: ConvertGIS: the setting 'SRID' is 'x'; it must be an integer."},
        {"reprojectGIS geometryFormat='7'",
         unsupported("reprojectGIS", 7)
             .replace("Error: unsupported geometry type", "Error SQLite: SQL error or missing database")},
        {"reprojectGIS setOrigin='1' SRIDOriginal='1,2'",
         "ERROR: reprojectGIS: the setting 'SRIDOriginal' is '1,2'; it must be an integer."},
        {"ClosestPoint pointCol='n'", "Error: the point" + notText},
        {"ClosestPoint flagCol='x'",
         "Error: Cannot find column 'x' on pin 0. Its columns are 'Geometry', 'Point' and 'n'."},
        {"ClosestPoint geometryFormat='0'", unsupported("ClosestPoint", 0, textsAndBlobs)},
        {"ClosestPoint SRID='x'", "ERROR: ClosestPoint: the setting 'SRID' is 'x'; it must be an integer."},
        {"GeometryInfo col='x'",
         "Cannot find column 'x' on pin 0. Its columns are 'Geometry', 'Point' and 'n'."},
        {"GeometryInfo geometryFormat='7'",
         unsupported("GeometryInfo", 7)
             .replace("Error: unsupported geometry type", "GIS error: geometry not yet supported")},
    };
    const Table input{{"Geometry", "Point", "n:F"}, {{base64Of(line), "1 2", 3}}};
    for (const auto& [element, message] : cases) {
        const RunResult result = run('<' + element + "/>", input);
        EXPECT_TRUE(result.failed() && result.hasError && result.table.rows.empty()) << element;
        EXPECT_EQ(result.errors(), message);
    }
}

// A malformed cell neither ends the run nor drops its row. With 60 of them a run has 52 warnings:
// 50 that name a row, one that says that more will not be reported, and a total at the end. The
// action is run twice to show that the count starts anew.
TEST(GisRowOperator, WarnsOfFiftyMalformedCellsARunAndHandsEveryRowOn)
{
    // ConvertGIS's cells are well-formed texts that SpatiaLite cannot read, which counts the same.
    for (const auto& [element, first, malformed, error] :
         std::vector<std::tuple<QString, Value, Value, QString>>{
             {"SimplifyGIS", base64Of(line), "?", "Wrong Base64 geometry"},
             {"ConvertGIS geometryFormat='2'", "POINT(1 2)", "LINESTRING(0 0)", "Wrong WKT geometry"}}) {
        Table input{{"id:K", "Geometry"}, {}};
        // Row 0 is well-formed and rows 1 to 60 are not, so the fiftieth malformed cell is on row
        // 50, which the warning at index 49 names.
        for (int i = 0; i <= 60; ++i)
            input.rows.push_back({i, i == 0 ? first : malformed});
        Workbench bench;
        ActionItem& action = bench.add('<' + element + "/>", {input});
        const QString label = element.section(' ', 0, 0);
        for (int round = 0; round < 2; ++round) {
            const RunResult result = bench.run(action);
            ASSERT_TRUE(result.succeeded() && result.hasWarning) << result.all();
            EXPECT_EQ(result.table.column("id"), input.column("id"));
            EXPECT_EQ(std::ranges::count(result.table.column("Geometry"), Value(missing)), 60);
            const QStringList warnings = result.at(LogWarning);
            ASSERT_EQ(warnings.size(), 52);
            EXPECT_EQ(warnings[49], label + " BIND error on row 50 (" + error + ")");
            EXPECT_EQ(warnings[50], label + ": Some more BIND errors won't be reported");
            // At the end of the run, of each run.
            EXPECT_EQ(warnings[51], label +
                                        ": Some more BIND errors won't be reported: 60 in all, of which 10 "
                                        "were not reported.");
        }
    }
}

TEST(GisRowOperator, AnEmptyInputGivesNothing)
{
    // With debug='1' a run that has a row logs its set-up, so an empty log here shows that without
    // a row not even that is reported.
    const RunResult result = run("<ExpandGIS debug='1'/>", geometryTable({}));
    EXPECT_TRUE(result.succeeded() && result.table.rows.empty());
    EXPECT_EQ(result.all(), "");
}

TEST(GisRowOperator, DebugShowsTheStatement)
{
    // The distance loses its blanks, has its variable replaced and goes in as written, -2.5e1 and
    // not -25. A point needs two parameters, ?001 and ?002, where a blob or a WKT needs one. The
    // first case shows the default of 5 segments, while quadrantsegments='30' leaves the argument
    // out. SRIDOriginal='unused' is no number but passes, since a blob without setOrigin does not
    // use it.
    const std::pair<QString, QString> cases[] = {
        {"ExpandGIS distance=' ${d} '", "select CastToMulti(ST_Buffer(?001,-2.5e1,5))"},
        {"ExpandGIS geometryFormat='0' quadrantsegments='30'",
         "select CastToMulti(ST_Buffer(MakePoint(?001,?002,4326),1))"},
        {"SimplifyGIS geometryFormat='2' preserveTopology='1' tolerance='${d}'",
         "select CastToMulti(ST_SimplifyPreserveTopology(ST_GeomFromText(?001,4326),-2.5e1))"},
        {"reprojectGIS SRIDOriginal='unused'",
         "select transform(KnownSrid(gg,false),4326) as pp from (select (?001) as gg)"},
    };
    for (const auto& [element, sql] : cases) {
        Workbench bench;
        bench.parameters.variables["d"] = "-2.5e1";
        const RunResult result = bench.run('<' + element + " debug='1'/>", {geometryTable({missing})});
        const QString label = element[0].toUpper() + element.section(' ', 0, 0).mid(1);
        EXPECT_THAT(result.at(LogInfo), ElementsAre(label + ": About to execute Command (2):\n" + sql));
        EXPECT_EQ(result.at(LogDetail).value(0), label + ":InitSpatialMetadata:1");
    }
}

// The same element is run with and without debug='1', and tables and warnings must agree. What the
// right results are is left to the tests of the single operators.
TEST(GisRowOperator, GivesTheSameRowsWithoutTheSpatialTables)
{
    // Only a debug run, or one that projects or measures on the ellipsoid, makes the spatial tables.
    const QString shapes[] = {line,
                              square(0, 0),
                              "POINT(4.35 50.85)",
                              "MULTILINESTRING((0 0, 1 1), (2 2, 3 5))",
                              "GEOMETRYCOLLECTION(POINT(1 1), LINESTRING(0 0, 2 2))",
                              "POINT Z(1 2 3)"};
    // Two rows without a usable geometry come first, and blobs starts as a copy so that it has
    // them too. Six shapes in two SRIDs bring blobs to 14 rows, and wkt to 15 with the text
    // without an SRID prefix that is added after the loop.
    Table wkt{{"Point", "Geometry"}, {{"1 3", "unparsable"}, {"1 3", missing}}}, blobs = wkt;
    for (const QString& shape : shapes)
        for (int srid : {4326, 31370}) {
            wkt.rows.push_back({"1 3", QString("SRID=%1;%2").arg(srid).arg(shape)});
            blobs.rows.push_back({"0.5 2", base64Of(shape, srid)});
        }
    wkt.rows.push_back({"1 3", shapes[0]});
    const QString elements[] = {"ExpandGIS distance='0.5'",          "SimplifyGIS tolerance='0.5'",
                                "ConvertGIS geometryFormatDest='0'", "ConvertGIS geometryFormatDest='1'",
                                "ConvertGIS geometryFormatDest='2'", "ConvertGIS geometryFormatDest='3'",
                                "ClosestPoint computePos='1'"};
    for (const auto& [format, input] : {std::pair{2, &wkt}, {4, &blobs}})
        for (const QString& element : elements) {
            const QString xml = QString("<%1 geometryFormat='%2'").arg(element).arg(format);
            const RunResult without = run(xml + "/>", *input), with = run(xml + " debug='1'/>", *input);
            EXPECT_TRUE(without.succeeded()) << xml << without.all();
            EXPECT_EQ(without.table, with.table) << xml;
            EXPECT_EQ(without.warnings(), with.warnings()) << xml;
            EXPECT_TRUE(with.at(LogDetail).value(0).endsWith(":InitSpatialMetadata:1")) << xml;
        }
    // GeometryInfo gets its spatial tables through detailedInfo='1', which measures on the
    // ellipsoid. The extra columns come after the basic ones, so the beginning of a detailed row
    // must equal the basic row.
    const Table basic = run("<GeometryInfo/>", blobs).table,
                detailed = run("<GeometryInfo detailedInfo='1'/>", blobs).table;
    ASSERT_EQ(detailed.rows.size(), basic.rows.size());
    for (std::size_t i = 0; i < basic.rows.size(); ++i)
        EXPECT_EQ(Row(detailed.rows[i].begin(), detailed.rows[i].begin() + basic.columns.size()),
                  basic.rows[i]);
}

TEST(ExpandGIS, ExpandsAndContractsEveryFormat)
{
    // The index is the format number; format 0 has its own check below. The other cells describe
    // one square from (2 1) to (6 5), which the rectangle's text gives as latitude 1, longitude 2,
    // latitude 5, longitude 6.
    const Row cells = {"", "1 2 5 6", square(2, 1, 4), hexOf(square(2, 1, 4)), base64Of(square(2, 1, 4))};
    const QString box = "GeometryType(g)||SRID(g)||AsText(Envelope(g))";
    for (int format = 1; format <= 4; ++format) {
        const QString xml = QString("<ExpandGIS geometryFormat='%1' distance='-1'/>").arg(format);
        EXPECT_EQ(evaluate(converted(xml, {cells[format]}), box), Row{"MULTIPOLYGON4326" + square(3, 2, 2)});
    }
    // The default distance of 1 around latitude 50, longitude 4 gives a box from (3 49) with side
    // 2. The default of 5 segments for a quarter circle makes 4 * 5 = 20 vertices, and the
    // repeated first one makes 21.
    EXPECT_EQ(evaluate(converted("<ExpandGIS geometryFormat='0'/>", {"50 4"}), box + "||ST_NPoints(g)"),
              Row{"MULTIPOLYGON4326" + square(3, 49, 2) + "21"});
}

// The coordinates count as well as the distance: 1e10 works around POINT(1 2) but not around a
// line that reaches 1e300, and even a distance of 1 gives nothing for a point at -1e200. A
// negative distance is no exception.
TEST(ExpandGIS, ABufferTooLargeToComputeIsMissing)
{
    // The missing ones crashed GEOS. The last case is just inside the limit.
    const std::tuple<QString, QString, Value> cases[] = {
        {"1e10", "LINESTRING(0 0, 1e300 1e300)", missing},
        {"1e10", "POINT(1 2)", "MULTIPOLYGON"},
        {"1e308", square(0, 0, 4), missing},
        {"1", "POINT(-1e200 0)", missing},
        {"-1e10", "POLYGON((0 0, 1e300 0, 1e300 1e300, 0 0))", missing},
        {"1e149", "LINESTRING(0 0, 1e149 1e149)", "MULTIPOLYGON"},
    };
    for (const auto& [distance, cell, type] : cases)
        EXPECT_EQ(evaluate(converted("<ExpandGIS geometryFormat='2' distance='" + distance + "'/>", {cell}),
                           "GeometryType(g)"),
                  Row{type})
            << cell.toStdString() << ' ' << distance.toStdString();
}

TEST(SimplifyGIS, DropsSmallBendsAndLeavesWhatIsNoGeometryMissing)
{
    // The default tolerance has to lie between the two bends. The vertex (5 0.01) is 0.01 away
    // from the line between its neighbours and goes, while (10 0) is almost 1 away from the line
    // from (0 0) to (10 1) and stays.
    const Row cells = {"LINESTRING(0 0, 5 0.01, 10 0, 10 1)", "nonsense"};
    EXPECT_EQ(evaluate(converted("<SimplifyGIS geometryFormat='2'/>", cells)),
              Row({"MULTILINESTRING((0 0, 10 0, 10 1))", missing}));
}

TEST(ConvertGIS, ConvertsBetweenTheFormats)
{
    const QString raised = "POINT Z(1 2 3)";
    // Equal formats hand the cell on unchanged, even if it is no geometry. WKT made from a blob
    // loses its z unless force2D='0' is set. Format 1 gives the bounding box, so the line from (0
    // 0) to (2 2) becomes a square with side 2. Points and rectangles take their SRID from the
    // setting, but a blob keeps its own: 3857 survives, and SRID='unused' is not refused.
    const struct {
        int from, to;
        Value cell, expected;
        QString attributes = {};
    } cases[] = {
        {2, 2, "anything", "anything"},
        {0, 2, "50.85 4.35", "POINT(4.35 50.85)"},
        {1, 2, "1 2 2 3", square(2, 1)},
        {4, 2, base64Of(raised), "POINT(1 2)"},
        {3, 2, hexOf(raised), raised, "force2D='0'"},
        {4, 2, "QUJD", missing},
        {2, 1, "LINESTRING(0 0, 2 2)", square(0, 0, 2)},
        {4, 1, base64Of("LINESTRING(0 0, 2 2)"), square(0, 0, 2)},
        {0, 3, "50.85 4.35", hexOf("POINT(4.35 50.85)", 31370), "SRID='31370'"},
        {1, 4, "1 2 2 3", base64Of(square(2, 1))},
        {2, 4, line, base64Of("MULTILINESTRING((0 0, 10 0))")},
        {3, 4, hexOf(line, 3857), base64Of(line, 3857), "SRID='unused'"},
        {4, 3, base64Of(line), hexOf(line)},
    };
    for (const auto& [from, to, cell, expected, attributes] : cases) {
        const QString xml = QString("<ConvertGIS geometryFormat='%1' geometryFormatDest='%2' %3/>")
                                .arg(from)
                                .arg(to)
                                .arg(attributes);
        EXPECT_EQ(converted(xml, {cell, missing}), Row({expected, missing})) << xml;
    }
}

TEST(ConvertGIS, GivesARowForEachPoint)
{
    const Table input{{"Geometry", "id:K"},
                      {{"POLYGON((0 0, 4 0, 4 3, 0 0))", 1},
                       {"unparsable", 2},
                       {missing, 3},
                       {"LINESTRING Z(1 2 3, 4 5 6)", 4},
                       {"MULTIPOINT ZM(7 8 1 1, 0.1234567890123456 9 1 1)", 5},
                       {"POINT(4.35 50.85)", 6}}};
    const RunResult result = run("<ConvertGIS geometryFormat='2'/>", input);
    // The polygon's closing vertex counts too, so three corners give four rows with id 1. A cell
    // without a readable geometry still gives one row, so that ids 2 and 3 are not lost. Z and M
    // are dropped, and latitude comes first: the vertex (4 3) becomes "3 4".
    const Rows expected = {{"0 0", 1},       {"0 4", 1}, {"3 4", 1}, {"0 0", 1}, {missing, 2},
                           {missing, 3},     {"2 1", 4}, {"5 4", 4}, {"8 7", 5}, {"9 0.1234567890123456", 5},
                           {"50.85 4.35", 6}};
    EXPECT_EQ(result.table, (Table{input.columns, expected}));
    // The numbers are those of the input rows, counted from 0, and not of the output, where id 2
    // is on row 4. The missing cell is reported like the unparsable one.
    EXPECT_EQ(result.warnings(), "ConvertGIS BIND error on row 1 (Wrong WKT geometry)\n"
                                 "ConvertGIS BIND error on row 2 (Wrong WKT geometry)");
    EXPECT_EQ(converted("<ConvertGIS/>", {base64Of(line), "QUJD", base64Of("POINT(1 2)")}),
              Row({"0 0", "0 10", missing, "2 1"}));
}

TEST(ReprojectGIS, APointStaysAPointText)
{
    const RunResult result = run("<reprojectGIS geometryFormat='0' SRIDDestination='3857' newCol='1'/>",
                                 geometryTable({"50.85 4.35", "x"}));
    ASSERT_EQ(result.table.columns, QStringList({"Geometry", "ReprojectedGeometry"}));
    EXPECT_EQ(result.table.column("Geometry"), Row({"50.85 4.35", "x"}));
    const QStringList numbers = result.table.rows[0][1].text().split(' ');
    // EPSG 3857 is a Mercator projection on a sphere with the semi-major axis of WGS 84 as its
    // radius. The result keeps the order of the input, so the northing, which depends on the
    // latitude, comes first.
    constexpr double radius = 6378137, degree = M_PI / 180;
    EXPECT_NEAR(numbers[0].toDouble(), radius * std::asinh(std::tan(50.85 * degree)), 1e-6);
    EXPECT_NEAR(numbers[1].toDouble(), radius * 4.35 * degree, 1e-6);
    EXPECT_EQ(result.table.rows[1][1], missing);
    EXPECT_THAT(result.warnings(), Has("ReprojectGIS BIND error on row 1 ("));
}

TEST(ReprojectGIS, WhatLiesOutsideTheProjectionIsMissing)
{
    EXPECT_EQ(converted("<reprojectGIS geometryFormat='0' SRIDDestination='32631'/>", {"95 4", "0 100"}),
              Row({missing, missing}));
    const Row lines = converted("<reprojectGIS geometryFormat='2' SRIDDestination='32631'/>",
                                {"LINESTRING(4 50,4 95)", "LINESTRING(4 50,4 51)"});
    EXPECT_EQ(evaluate(lines, "NumGeometries(g)"), Row({missing, "1"}));
}

TEST(ReprojectGIS, ABlobKeepsItsOwnOriginUnlessOneIsSet)
{
    // SRIDOriginal is 3857 in each call, so the smallest x of the result tells whether the setting
    // or the blob's own SRID was used.
    const auto xOf = [](const QString& attributes, const Value& cell) {
        return evaluate(converted("<reprojectGIS SRIDOriginal='3857' " + attributes + "/>", {cell})[0],
                        "SRID(g)||' '||round(MbrMinX(g),4)");
    };
    // This x in metres is one degree at the equator, 6378137 * pi / 180, so a result of 1.0 means
    // that the point was read as EPSG 3857.
    const QString point = "POINT(111319.49 0)";
    EXPECT_EQ(xOf("", base64Of(point, 3857)), "4326 1.0");
    EXPECT_EQ(xOf("", base64Of("POINT(5 0)")), "4326 5.0");
    // setOrigin='1' overrides the 4326 that the blob holds. A WKT without an SRID, as on the next
    // line, takes the setting without it.
    EXPECT_EQ(xOf("geometryFormat='3' setOrigin='1'", hexOf(point)), "4326 1.0");
    EXPECT_EQ(xOf("geometryFormat='2'", point), "4326 1.0");
    EXPECT_EQ(xOf("geometryFormat='0' SRIDDestination='99999'", "1 2"), missing);
}

TEST(ReprojectGIS, SaysOnceThatASettingNamesNoSystemThatSpatialiteKnows)
{
    const std::pair<QString, QString> cases[] = {
        {"SRIDDestination='99999'", "SRIDDestination='99999'"},
        {"geometryFormat='2' SRIDOriginal=' 99999'", "SRIDOriginal='99999'"},
        {"setOrigin='1' SRIDOriginal='99999' SRIDDestination='3857'", "SRIDOriginal='99999'"},
        // SpatiaLite's undefined systems, which it lists but projects nothing from or to
        {"SRIDDestination='0'", "SRIDDestination='0'"},
        {"geometryFormat='2' SRIDOriginal='-1' SRIDDestination='3857'", "SRIDOriginal='-1'"},
    };
    for (const auto& [attributes, named] : cases) {
        // Two good blobs, so that a warning given for each row would come twice. The other cells
        // may add warnings of their own, which is why the message is counted and the log is not
        // compared whole.
        const RunResult result = run("<reprojectGIS " + attributes + "/>",
                                     geometryTable({base64Of(line), "POINT(1 2)", "", base64Of(line)}));
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(result.table.column("Geometry"), Row(4, missing));
        EXPECT_EQ(
            result.warnings().count(named + " is no SRID that SpatiaLite knows: every geometry is missing"),
            1)
            << result.warnings();
        EXPECT_TRUE(result.hasWarning);
    }
    // Unless it is used: a blob keeps its own.
    EXPECT_EQ(run("<reprojectGIS SRIDOriginal='99999'/>", geometryTable({base64Of(line)})).warnings(), "");
}

TEST(GisRowOperator, SaysOnceForEachSridOfABlobThatSpatialiteDoesNotKnow)
{
    // SpatiaLite printed its own complaint for each such row, up to four, and took 6 ms a row to project
    // nothing from the undefined SRIDs 0 and -1. The measures on the ellipsoid take 0 for WGS 84.
    const int srids[] = {99999, 4326, 99999, -1, 0};
    Table input{{"Geometry", "Point"}, {}};
    for (int srid : srids)
        input.rows.push_back({base64Of(square(0, 0), srid), "0.5 3"});
    // result names the column to check, and unknownRows the rows that a warning names.
    // Reprojection has no use for SRID 0 and so lists row 4 as well, which the measures on the
    // ellipsoid do not.
    const struct {
        QString element, result, label, missing;
        std::vector<int> unknownRows;
    } cases[] = {
        {"<reprojectGIS SRIDDestination='3857'/>",
         "Geometry",
         "ReprojectGIS",
         "it is missing, as is every geometry of that SRID",
         {0, 3, 4}},
        {"<GeometryInfo detailedInfo='1'/>",
         "Area",
         "ShapeInfoGIS",
         "its Area and Perimeter are missing, as are those of every geometry of that SRID",
         {0, 3}},
        {"<ClosestPoint precise='1' computePos='1'/>",
         "LineLength",
         "closestPoint",
         "what it measures in metres is missing, as for every geometry of that SRID",
         {0, 3}},
    };
    for (const auto& [element, result, label, missingWhat, unknownRows] : cases) {
        const RunResult ran = run(element, input);
        ASSERT_TRUE(ran.succeeded()) << element << ran.all();
        QStringList expected;
        for (int row : unknownRows)
            expected << QString("%1: row %2 has a geometry of SRID %3, which SpatiaLite does not know: %4")
                            .arg(label)
                            .arg(row)
                            .arg(srids[row])
                            .arg(missingWhat);
        EXPECT_EQ(ran.warnings(), expected.join('\n')) << element;
        EXPECT_TRUE(ran.hasWarning);
        const Row column = ran.table.column(result);
        for (int row = 0; row < int(std::size(srids)); ++row) {
            // unknownRows alone would not do: row 2 repeats 99999 and so has no warning, but no
            // result either.
            const bool unknown = srids[row] == 99999 || std::ranges::count(unknownRows, row);
            EXPECT_EQ(column[row] == missing, unknown) << element << " row " << row;
        }
    }
}

TEST(ClosestPoint, ProjectsPointsBesideAndOnTheLine)
{
    // The point "4 3" is (3 4), whose nearest point on the line is (3 0): written back as "0 3", 4
    // away, at 0.3 of a length of 10. "0 2" lies on the line and "0 10" at its end, so both have
    // distance 0. On the slanted line (0.6 0.2) is one fifth of the way.
    const Table input{{"Point", "Geometry"},
                      {{"4 3", line},
                       {"0 2", line},
                       {"0 10", line},
                       {"0.2 0.6", "LINESTRING(0 0, 3 1)"},
                       {"4 3", "unparsable"},
                       {"4,3", line}}};
    const RunResult result =
        run("<ClosestPoint geometryFormat='2' computePos='1' prefix='p' SRID=''/>", input);
    ASSERT_EQ(result.table.columns,
              QStringList({"Point", "Geometry", "pProjectedPoint", "pProjectionDistance:F",
                           "pPosOnLineFraction:F", "pLineLength:F"}));
    const auto results = [&](int i) {
        return Row(result.table.rows[i].begin() + 2, result.table.rows[i].end());
    };
    EXPECT_EQ(results(0), Row({"0 3", 4, 0.3, 10}));
    EXPECT_EQ(results(1), Row({"0 2", 0, 0.2, 10}));
    EXPECT_EQ(results(2), Row({"0 10", 0, 1, 10}));
    EXPECT_NEAR(results(3)[2].number(), 0.2, 1e-12);
    EXPECT_EQ(results(4), Row(4, missing));
    EXPECT_EQ(results(5), Row(4, missing));
    EXPECT_THAT(result.at(LogWarning), ElementsAre(Has("closestPoint BIND error on row 5 (")));
}

TEST(ClosestPoint, MeasuresInMetresWhenPrecise)
{
    const Table input{{"Point", "Geometry"}, {{"1 3", base64Of(line)}}};
    EXPECT_EQ(run("<ClosestPoint/>", input).table.columns.last(), "ProjectedPoint");
    EXPECT_EQ(run("<ClosestPoint computeDist='1'/>", input).table.rows[0].back(), 1);
    const Table metres = run("<ClosestPoint computePos='1' precise='1'/>", input).table;
    EXPECT_THAT(metres.column("ProjectionDistance")[0].number(), DoubleNear(110574, 1));
    EXPECT_THAT(metres.column("LineLength")[0].number(), DoubleNear(1113195, 1));
}

TEST(ClosestPoint, DebugShowsTheSetUpButNoStatement)
{
    const Table input{{"Point", "Geometry"}, {{"0.5 0.5", "POLYGON((0 0, 4 0, 4 4, 0 4, 0 0))"}}};
    const RunResult result = run("<ClosestPoint geometryFormat='2' computePos='1' debug='1'/>", input);
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(result.at(LogInfo), QStringList());
    EXPECT_EQ(result.at(LogDetail), QStringList({"ClosestPoint:InitSpatialMetadata:1"}));
    // Inside a polygon, the point goes to the outline; a polygon has no position along it, and no length.
    EXPECT_EQ(Row(result.table.rows[0].begin() + 2, result.table.rows[0].end()),
              Row({"0 0.5", 0.5, missing, 0}));
}

TEST(ClosestPoint, RowsWithTheSameKeyShareALineButNeverAnOlderOne)
{
    const Value other = base64Of("LINESTRING(0 1, 20 1)");
    // Successive rows with equal keys, missing ones included, use the line of the first of them.
    // Row 2 has no line but gets the length 10 of row 0, not the 20 of row 1, which is missing
    // because of its point. Rows 3 and 4 begin a key without a line and must not fall back on the
    // one before. Row 6 has key 2 again, after another key, and takes its own line.
    const Table input{{"Point", "Geometry", "road:K"},
                      {{"4 3", base64Of(line), missing},
                       {"bad", other, missing},
                       {"4 5", missing, missing},
                       {"4 3", missing, 2},
                       {"4 3", missing, 2},
                       {"4 3", base64Of(line), missing},
                       {"4 3", other, 2}}};
    const Table output = run("<ClosestPoint flagCol='road' computePos='1'/>", input).table;
    EXPECT_EQ(output.column("ProjectedPoint"), Row({"0 3", missing, "0 5", missing, missing, "0 3", "1 3"}));
    EXPECT_EQ(output.column("LineLength"), Row({10, missing, 10, missing, missing, 10, 20}));
}

TEST(GeometryInfo, DescribesEachGeometry)
{
    const RunResult result = run("<GeometryInfo geometryFormat='2'/>",
                                 geometryTable({square(0, 0), "POINT Z(1 2 3)", "unparsable", missing}));
    // Single geometries are described in their multi form, so a square is a MULTIPOLYGON with
    // NumGeometries 1. For the unparsable text the counts are 0 while the type and the yes-or-no
    // values are missing. A missing cell leaves all 11 added cells missing and gives no warning.
    const Table expected{{"Geometry", "GeometryType", "NPoints:K", "IsValid:K", "NRings:K", "NumGeometries:K",
                          "SRID:K", "Dimension:K", "NDims:K", "Is3D:K", "IsEmpty:K", "IsSimple:K"},
                         {{square(0, 0), "MULTIPOLYGON", 5, 1, 1, 1, 4326, 2, 2, 0, 0, 1},
                          {"POINT Z(1 2 3)", "MULTIPOINT Z", 1, 1, 0, 1, 4326, 0, 3, 1, 0, 1},
                          {"unparsable", missing, 0, missing, 0, 0, 0, 0, 0, missing, missing, missing},
                          Row(12, missing)}};
    EXPECT_EQ(result.table, expected);
    EXPECT_EQ(result.warnings(), "ShapeInfoGIS BIND error on row 3 (Wrong WKT geometry)");
}

TEST(GeometryInfo, AnAreaThatCannotBeMeasuredIsMissing)
{
    const Table table = run("<GeometryInfo detailedInfo='1'/>",
                            geometryTable({base64Of(square(0, 0)), base64Of(square(0, 0), 31370)}))
                            .table;
    EXPECT_THAT(table.column("Area")[0].number(), DoubleNear(1.2309e10, 1e7));
    EXPECT_THAT(table.column("Perimeter")[0].number(), DoubleNear(443771, 1));
    EXPECT_EQ(table.column("GeoHash")[0].text().size(), 16);
    EXPECT_EQ(table.column("Area")[1], missing);
    EXPECT_EQ(table.column("Perimeter")[1], missing);
    EXPECT_EQ(table.column("Centroid")[1], "POINT(0.5 0.5)");
    EXPECT_EQ(table.column("Envelope")[1], square(0, 0));
    EXPECT_EQ(table.column("CoordDimension")[1], "XY");
}

TEST(GeometryInfo, DoesNotMeasureALatitudeBeyondThePolesOnTheEllipsoid)
{
    // On such a geometry SpatiaLite's area came out wrong, or never returned.
    const QString beyond = "POLYGON((0 0,1 0,1 1000,0 1000,0 0))",
                  justBeyond = "POLYGON((0 80,1 80,1 90.5,0 80))";
    // Row 1 has SRID 0, which is measured as WGS 84 and therefore checked too. Row 2 touches both
    // poles, and exactly 90 degrees is still allowed. Row 3 has the y of row 0, but in a projected
    // system.
    const RunResult result =
        run("<GeometryInfo detailedInfo='1'/>",
            geometryTable({base64Of(beyond), base64Of(justBeyond, 0),
                           base64Of("POLYGON((0 -90,1 -90,1 90,0 -90))"), base64Of(beyond, 31370)}));
    const Table& table = result.table;
    EXPECT_EQ(table.column("Area"), Row({missing, missing, table.column("Area")[2], missing}));
    EXPECT_EQ(table.column("Perimeter")[0], missing);
    EXPECT_EQ(table.column("Perimeter")[1], missing);
    EXPECT_GT(table.column("Perimeter")[2].number(), 4e7);
    EXPECT_EQ(table.column("Centroid")[0], "POINT(0.5 500)");
    // A projected SRID has no measures on the ellipsoid, whatever its y.
    EXPECT_EQ(
        result.warnings(),
        "ShapeInfoGIS: row 0 has a latitude beyond ±90, which the ellipsoid does not have; its Area and "
        "Perimeter are missing\n"
        "ShapeInfoGIS: row 1 has a latitude beyond ±90, which the ellipsoid does not have; its Area and "
        "Perimeter are missing");
    EXPECT_TRUE(result.hasWarning);
}

TEST(GeometryInfo, TellsAtTheEndOfEachRunHowManyLatitudesBeyondThePolesItHadInAll)
{
    const Value beyond = base64Of("POLYGON((0 0,1 0,1 1000,0 0))");
    Workbench bench;
    // Of 55 equal rows 50 are named, then one text says that more will not be reported, and the
    // total at the end counts the 5 left out. The second round shows that the count starts anew.
    ActionItem& action = bench.add("<GeometryInfo detailedInfo='1'/>", {geometryTable(Row(55, beyond))});
    for (int round = 0; round < 2; ++round) {
        const QStringList warnings = bench.run(action).at(LogWarning);
        ASSERT_EQ(warnings.size(), 52) << warnings.join('\n');
        EXPECT_EQ(warnings[50], "ShapeInfoGIS: Some more rows with a latitude beyond ±90 won't be reported");
        EXPECT_EQ(warnings[51],
                  "ShapeInfoGIS: Some more rows with a latitude beyond ±90 won't be reported: 55 "
                  "in all, of which 5 were not reported.");
    }
}

TEST(GisOperators, SaveWhatTheyRead)
{
    // Each text is both the input and the expected result, so an attribute that is lost, renamed
    // or moved shows as a difference, and so does another minVersion or a changed line break.
    const char* const elements[] = {
        "<ExpandGIS id='1' minVersion='2.71' geometryFormat='0' geometryCol='g' distance='2' quadrantsegments='3' "
        "debug='1'/>\n",
        "<SimplifyGIS id='1' minVersion='2.71' geometryFormat='2' geometryCol='g' tolerance='1' "
        "preserveTopology='1' debug='1'/>\n",
        "<ConvertGIS id='1' minVersion='2.71' geometryCol='g' geometryFormat='2' geometryFormatDest='3' SRID='1' "
        "debug='1' force2D='0'/>\n",
        "<reprojectGIS id='1' minVersion='2.71' geometryFormat='2' geometryCol='g' setOrigin='1' SRIDOriginal='1' "
        "SRIDDestination='2' newCol='1' colName='c' debug='1'/>\n",
        "<ClosestPoint id='1' minVersion='3.76' pointCol='p' geometryCol='g' geometryFormat='2' prefix='x' "
        "computeDist='1' computePos='1' precise='1' SRID='' debug='1' flagCol='f'/>\n",
        "<GeometryInfo id='1' minVersion='2.71' col='g' geometryFormat='2' detailedInfo='1'/>\n",
        "<ConcaveHull id='1' minVersion='2.71' mode='2' partition='p' geometryFormat='2' geometryCol='g' "
        "factor='3' allowHoles='1' debug='1' checkSort='0' userInsert='1' userMakeGeom='1' userInsertSQL='a' "
        "userMakeGeomSQL='b'/>\n",
        "<joinGIS id='1' minVersion='2.74' mode='1' joinType='0' outputAllColumns='0' joinStatus='1' "
        "ignoreErrorOnB='1' debug='1' userInsert='1' userMakeGeom='1' userQuery='1' accurate='0' geometryA='1' "
        "geometryB='2' joinColA='a' joinColB='b' prefixA='c' prefixB='d' nominalA='e' nominalB='f' "
        "userInsertSQL='g' userMakeGeomSQL='h' userSQL='i'>\n  <item>j</item>\n  </joinGIS>\n",
    };
    for (const char* element : elements)
        EXPECT_EQ(savedXml(Workbench().add(element)), element);
}

} // namespace

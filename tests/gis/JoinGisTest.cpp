/*
 * Runs the joinGIS action on small tables and compares its rows, statuses and messages with
 * expected ones. Table A goes to pin 0 and table B to pin 1, mostly through join(), which makes a
 * new Workbench for each run. Unless a test sets geometryA or geometryB, A's cells are read as
 * points written y before x, and B's as Base64. The fixture's two tables supply matches, a miss
 * and a bad cell; tests that need other shapes bring their own.
 */
#include "Geometries.h"

#include <QRect>

#include <random>

using testing::ElementsAre;

namespace {

RunResult join(const QString& attributes, const Input& a, const Input& b, const QString& content = {})
{
    return Workbench().run(
        "<joinGIS joinColA='at' joinColB='area' " + attributes + '>' + content + "</joinGIS>", {a, b});
}

// Keeps the rows of A without a match and adds the column GISJoinStatus. The blank at the end
// separates it from the attributes that tests append.
const QString leftJoin = "joinType='0' joinStatus='1' ";

class JoinGIS : public testing::Test {
protected:
    // Both squares start at (0,0), so the small one lies within the large one; 4 and 25 are their
    // areas. The ":F" and ":K" are column types, number and key.
    const Table zones{
        {"name", "area", "size:F", "code:K"},
        {{"small", base64Of(square(0, 0, 2)), 4, 1}, {"large", base64Of(square(0, 0, 5)), 25, 2}}};
    // In turn: in both squares, in neither, a cell whose comma makes it no point, and in the large
    // square only, since 4 is above 2 and below 5.
    const Table places{{"at"}, {{"1 1"}, {"9 9"}, {"1,1"}, {"4 3"}}};
};

TEST_F(JoinGIS, GivesARowForEachMatch)
{
    const RunResult inner = join("prefixA='a.' prefixB='b.'", places, zones);
    EXPECT_EQ(inner.table,
              (Table{{"a.at", "b.name", "b.size:F", "b.code:K"},
                     {{"1 1", "small", 4, 1}, {"1 1", "large", 25, 2}, {"4 3", "large", 25, 2}}}));
    EXPECT_TRUE(inner.hasWarning);
    EXPECT_THAT(
        inner.at(LogWarning),
        ElementsAre(Has("JoinGIS GIS error inserting geometry on row 2 from pin 0 (Error format in GPS")));

    // The items choose the columns of B and also their order: code comes before size, against the
    // order in zones.
    EXPECT_EQ(
        join(leftJoin + "outputAllColumns='0'", places, zones, "<item>code</item><item>size</item>").table,
        (Table{{"at", "code:K", "size:F", "GISJoinStatus"},
               {{"1 1", 1, 4, "OK"},
                {"1 1", 2, 25, "OK"},
                {"9 9", missing, missing, "OK Null"},
                {"1,1", missing, missing, "Error bind"},
                {"4 3", 2, 25, "OK"}}}));
    EXPECT_EQ(join("outputAllColumns='0'", places, zones).table,
              (Table{{"at"}, {{"1 1"}, {"1 1"}, {"4 3"}}}));
}

TEST_F(JoinGIS, EachModeHasItsRelation)
{
    // A's square reaches from (0,0) to (4,4). "beside" shares its edge x = 4, and "across"
    // overlaps it from 3 to 4. "near" is a triangle whose bounding box starts at (3,3) and so
    // overlaps A's, but its long side is x + y = 12, which the corner (4,4) does not reach, as 4 +
    // 4 = 8.
    const Table b{{"name", "area"},
                  {{"around", square(-1, -1, 9)},
                   {"inside", square(1, 1)},
                   {"beside", square(4, 0, 4)},
                   {"across", square(3, 3, 2)},
                   {"near", "POLYGON((3 9, 9 3, 9 9, 3 9))"},
                   {"far", square(20, 20)}}};
    const Table a{{"at"}, {{square(0, 0, 4)}}};
    const auto names = [&](int mode, bool accurate, const Table& a) {
        const QString attributes = "geometryA='2' geometryB='2' mode='%1' accurate='%2'";
        return join(attributes.arg(mode).arg(accurate), a, b).table.column("name");
    };
    EXPECT_EQ(names(0, true, a), Row({"around", "inside", "beside", "across"}));
    for (int mode : {0, 7})
        EXPECT_EQ(names(mode, false, a), Row({"around", "inside", "beside", "across", "near"}));
    // The index is the mode; the first entry is not used. Modes 1 and 4 find what holds A, 2 and 3
    // what A holds, 5 what touches it, 6 what overlaps it in part.
    const Row byMode = {"", "around", "inside", "inside", "around", "beside", "across"};
    for (int mode = 1; mode <= 6; ++mode)
        EXPECT_EQ(names(mode, true, a), Row{byMode[mode]}) << mode;
    for (int mode = 1; mode <= 4; ++mode)
        EXPECT_EQ(names(mode, false, a), Row{byMode[mode]}) << mode;
    // The line lies whole within "around", which mode 7 leaves out, but it starts outside
    // "inside", at x = 0, and runs into it.
    EXPECT_EQ(names(7, true, {{"at"}, {{"LINESTRING(0 1.5, 3 1.5)"}}}), Row{"inside"});
}

TEST_F(JoinGIS, EveryFormatJoinsWithANominalKey)
{
    // The index is the number of the format. With y written first, "1 2" is the point x = 2, y =
    // 1, and "0 1 3 4" is the square from (1,0) to (4,3), the same as in the three cells after it.
    // So the cells match in any pairing, and the key alone decides.
    const Row cells = {"1 2", "0 1 3 4", square(1, 0, 3), hexOf(square(1, 0, 3)), base64Of(square(1, 0, 3))};
    // The pairs are ones that a loose comparison would merge: "1" and "01", "a" and "A", an empty
    // text and a missing key. The first has a key beyond the signed 32-bit range.
    const struct {
        const char* column;
        Value one, two;
    } keys[] = {{"key:K", 1, 4294967293u},
                {"key:F", 0.5, 1.5},
                {"key", "", "é"},
                {"key:0", "1", "01"},
                {"key:A", "a", "A"}};
    for (int formatA = 0; formatA < 5; ++formatA) {
        const int formatB = (formatA + 1) % 5;
        const auto& [key, one, two] = keys[formatA];
        const Value inA = cells[formatA], inB = cells[formatB];
        const RunResult result = join(
            leftJoin + QString("nominalA='key' nominalB='key' geometryA='%1' geometryB='%2'")
                           .arg(formatA)
                           .arg(formatB),
            Table{{key, "at"}, {{two, inA}, {missing, inA}, {one, inA}}},
            Table{{"area", key, "name"}, {{inB, one, "one"}, {"?", missing, "none"}, {inB, two, "two"}}});
        EXPECT_EQ(result.table, (Table{{key, "at", "name", "GISJoinStatus"},
                                       {{two, inA, "two", "OK"},
                                        {missing, inA, missing, "Null nominal"},
                                        {one, inA, "one", "OK"}}}));
        // The "?" in the row of B whose key is missing is no geometry, but that row is passed over
        // without a message.
        EXPECT_EQ(result.all(), "");
    }
}

TEST_F(JoinGIS, MatchesOfAShuffledTableAreCompleteAndInItsOrder)
{
    std::mt19937 random(1);
    const auto coordinate = [&] { return int(random() % 200); };
    Table a{{"at"}, {}}, b{{"id:K", "area"}, {}};
    std::vector<QPoint> corners;
    for (int i = 0; i < 2500; ++i) {
        const QPoint corner = corners.emplace_back(QPoint{coordinate(), coordinate()});
        b.rows.push_back(
            {i,
             QString("%1 %2 %3 %4").arg(corner.y()).arg(corner.x()).arg(corner.y() + 5).arg(corner.x() + 5)});
    }
    Rows expected;
    for (int i = 0; i < 500; ++i) {
        const QPoint point{coordinate(), coordinate()};
        const QString text = QString("%1 %2").arg(point.y()).arg(point.x());
        a.rows.push_back({text});
        // QRect counts whole points: 6 wide from 10 covers 10 to 15, the same as the rectangle
        // from 10 to 10 + 5 with both edges included.
        for (int id = 0; id < int(corners.size()); ++id)
            if (QRect(corners[id], QSize(6, 6)).contains(point))
                expected.push_back({text, id});
    }
    EXPECT_EQ(join("geometryB='1'", a, b).table.rows, expected);
}

TEST_F(JoinGIS, AMultiGeometryMatchesByAnyOfItsParts)
{
    // Only the second part of "two parts" holds (1,1), so a look at the first part alone would
    // miss it. The place "4 3" falls in the bounding box of both parts, from 0 to 6, but in
    // neither part, and must not match.
    const QString onePart = "MULTIPOLYGON(((0 0,2 0,2 2,0 2,0 0)))",
                  twoParts = "MULTIPOLYGON(((5 5,6 5,6 6,5 6,5 5)),((0 0,3 0,3 3,0 3,0 0)))";
    const Table wkt{{"name", "area"}, {{"one part", onePart}, {"two parts", twoParts}}};
    const Table blobs{{"name", "area"}, {{"one part", base64Of(onePart)}, {"two parts", base64Of(twoParts)}}};
    const Rows expected = {{"1 1", "one part"}, {"1 1", "two parts"}};
    for (const QString mode : {"mode='0'", "mode='1'"}) {
        EXPECT_EQ(join(mode + " geometryB='2'", places, wkt).table.rows, expected) << mode;
        EXPECT_EQ(join(mode, places, blobs).table.rows, expected) << mode;
    }
}

// The subquery has two rows, so each row of B is stored twice under one id. The matches must still
// come out once: two for "1 1" and one for "4 3".
TEST_F(JoinGIS, ARowOfBThatTheUsersInsertPutsTwiceMatchesOnce)
{
    const QString twice = "userInsert='1' userInsertSQL='insert into tmp_poly select ?1,?2 from "
                          "(select 1 union all select 2)'";
    EXPECT_EQ(join(twice, places, zones).table.column("name"), Row({"small", "large", "large"}));
}

TEST_F(JoinGIS, WhatIsNoGeometryMatchesNothing)
{
    // Its bounding box reads as the origin, which both zones hold.
    for (const char* accurate : {"accurate='1'", "accurate='0'"})
        EXPECT_EQ(join(leftJoin + "geometryA='2' " + accurate, Table{{"at"}, {{"unparsable"}}}, zones)
                      .table.column("GISJoinStatus"),
                  Row{"OK Null"});
}

TEST_F(JoinGIS, ADamagedGeoPackageGeometryMatchesNothing)
{
    // SpatiaLite's bounding rectangle of a GeoPackage geometry went by its counts, beyond its end.
    const Table a{{"at"},
                  {{"47500001E61000000101000000000000000000F03F000000000000F03F"},
                   {"47500001E61000000103000000FFFFFF7F050000000000000000000000000000000000000000000000"},
                   {"47500001E6100000010300000001FB4D0F0000000000000000000000000000000000000000"},
                   {"47500011E61000000103000000FFFFFF7F"}}};
    for (const char* accurate : {"accurate='1'", "accurate='0'"}) {
        const RunResult result = join(leftJoin + "geometryA='3' " + accurate, a, zones);
        EXPECT_FALSE(result.failed()) << result.all();
        EXPECT_EQ(result.table.column("GISJoinStatus"), Row({"OK Null", "OK Null", "OK Null", "OK Null"}));
    }
}

TEST_F(JoinGIS, ATableBOfLinesMayBeginWithNoGeometry)
{
    // Of the places only "1 1" lies on the road. The row before it must neither fail the run nor
    // hide the road.
    const Table b{{"name", "area"}, {{"none", "unparsable"}, {"road", "LINESTRING(0 0, 2 2)"}}};
    EXPECT_EQ(join("geometryB='2'", places, b).table.column("name"), Row{"road"});
    const Table blobs{{"name", "area"}, {{"road", base64Of("LINESTRING(0 0, 2 2)")}}};
    EXPECT_EQ(join("", places, blobs).table.column("name"), Row{"road"});
}

TEST_F(JoinGIS, ATableBWithoutAUsableRowGivesNoMatches)
{
    const std::pair<QString, Value> cases[] = {
        {"geometryB='0' ignoreErrorOnB='1'", missing}, {"geometryB='2'", "unparsable"}, {"", "QUJD"}};
    for (const auto& [attributes, cell] : cases) {
        const RunResult result =
            join(leftJoin + attributes, Table{{"at"}, {{"1 1"}}}, Table{{"area", "n:K"}, {{cell, 1}}});
        EXPECT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(result.table.rows, Rows({{"1 1", missing, "OK Null"}}));
    }
}

TEST_F(JoinGIS, AnEmptyTableBIsAWarningUnlessItsSourceFailed)
{
    const Table empty{zones.columns, {}};
    // The left join hands on A's rows under the prefixed name, but adds neither B's columns nor
    // the status column, although joinStatus is on.
    const RunResult left = join(leftJoin + "prefixA='a.'", places, empty);
    EXPECT_EQ(left.table, (Table{{"a.at"}, places.rows}));
    EXPECT_EQ(left.warnings(), "No rows on pin 1?");
    const RunResult inner = join("", places, empty);
    EXPECT_TRUE(inner.succeeded() && inner.hasWarning && inner.table.rows.empty());

    // Where B's source failed, the join fails too, whether or not rows came first; it gives no
    // rows and logs nothing of its own.
    for (const Table& b : {empty, zones}) {
        const RunResult failed = join(leftJoin, places, {b, Ending::Failure});
        EXPECT_TRUE(failed.failed() && failed.table.rows.empty());
        EXPECT_EQ(failed.all(), "");
    }
}

TEST_F(JoinGIS, AnEmptyTableAChecksTheSettingsAgainstTheColumns)
{
    // Before, a setting that named no column passed without a word. (The host's tests show the header.)
    const Table noPlaces{places.columns, {}};
    for (const auto& [columns, fails] : {std::pair{"joinColA='at' joinColB='area'", false},
                                         {"joinColA='x' joinColB='area'", true},
                                         {"joinColA='at' joinColB='x'", true}}) {
        const RunResult result =
            Workbench().run(QString("<joinGIS %1/>").arg(columns), {Input(noPlaces), Input(zones)});
        EXPECT_EQ(result.failed(), fails) << columns << result.all();
        EXPECT_EQ(result.errors().contains("Cannot find column 'x' on pin "), fails) << columns;
        EXPECT_TRUE(result.table.rows.empty());
    }
}

TEST_F(JoinGIS, BadRowsOfBFailTheRunOrAreLeftOut)
{
    Table b = zones;
    b.rows.insert(b.rows.begin() + 1, 60, {"bad", "?", 0, 0});
    const QString first =
        "JoinGIS BIND error inserting geometry on row 1 from pin 1 (Wrong Base64 geometry).";
    EXPECT_EQ(join("", places, b).errors(), first);

    const RunResult result = join("ignoreErrorOnB='1'", Table{{"at"}, {{"1 1"}}}, b);
    EXPECT_EQ(result.table.column("name"), Row({"small", "large"}));
    // Of the 60 errors, 50 are reported one by one, at 0 to 49. At 50 stands the word that
    // reporting stops, and last comes the count: 60 - 50 = 10 were not reported.
    ASSERT_EQ(result.at(LogWarning).size(), 52);
    EXPECT_EQ(result.at(LogWarning).first(), first);
    EXPECT_EQ(result.at(LogWarning)[50], "JoinGIS: some more BIND errors on pin 1 won't be reported.");
    EXPECT_EQ(
        result.at(LogWarning).last(),
        "JoinGIS: some more BIND errors on pin 1 won't be reported: 60 in all, of which 10 were not reported.");

    // The id becomes null unless the area is above 4. "small" has exactly 4, so its insert is
    // refused, while "large" with 25 goes in.
    const QString refusesSmall =
        "userInsert='1' userInsertSQL='insert into tmp_poly values(iif(Area(?2)>4,?1,null),?2)' ";
    EXPECT_EQ(join(refusesSmall, places, zones).errors(),
              "JoinGIS GIS error inserting geometry on row 0 from pin 1.");
    EXPECT_EQ(join(refusesSmall + "ignoreErrorOnB='1'", places, zones).table.column("name"),
              Row({"large", "large"}));
}

TEST_F(JoinGIS, RunsTheUsersCommands)
{
    // Neither zone holds (9,9), but both lie within 99 of it, so the user's query finds what the
    // standard one would not. Its order by area also decides the order of the rows: "large" comes
    // first, against the order in B.
    const RunResult result = join(
        "userMakeGeom='1' userMakeGeomSQL=\"select RecoverGeometryColumn('tmp_poly','geometry',4326,'POLYGON')\" "
        "userQuery='1' userSQL='select id from tmp_poly where Distance(geometry,MakePoint(?1,?2))&lt;99 "
        "order by Area(geometry) desc'",
        Table{{"at"}, {{"9 9"}}}, zones);
    EXPECT_EQ(result.table.column("name"), Row({"large", "small"})) << result.all();
}

TEST_F(JoinGIS, AQueryThatFailsOrReturnsNoIdWarns)
{
    const Table a{{"at"}, {{"1 1"}}};
    // None of these gives an id that the join accepts: a constant, a null, two values computed
    // from ids, and an abs() that overflows 64 bits, which SQLite reports as an error.
    for (const char* sql : {"select 1", "select null", "select id+1 from tmp_poly",
                            "select -id from tmp_poly", "select abs(-9223372036854775808)"}) {
        const QString query = QString("userQuery='1' userSQL='%1' ").arg(sql);
        EXPECT_EQ(join(leftJoin + query, a, zones).table.rows,
                  Rows({{"1 1", missing, missing, missing, "Error GIS"}}));
        const RunResult inner = join(query, a, zones);
        EXPECT_TRUE(inner.succeeded() && inner.hasWarning && inner.table.rows.empty()) << sql;
        EXPECT_THAT(inner.warnings(), Has("JoinGIS GIS error inserting geometry on row 0 from pin 0 ("));
    }
}

TEST_F(JoinGIS, DebugShowsTheThreeCommands)
{
    // The user's SQL can replace each of the three: (1) fills tmp_poly, (2) makes the geometry
    // column, (3) finds the ids. Mode 2 shows as ST_Contains with A's geometry first.
    const QString command = "JoinGIS: About to execute Command ";
    EXPECT_THAT(
        join("debug='1' geometryA='2' geometryB='0' mode='2' nominalA='at' nominalB='area'", places,
             Table{{"area"}, {{"1 1"}}})
            .at(LogInfo),
        ElementsAre(
            command +
                "(1):\nINSERT INTO tmp_poly(id, nominal, geometry) VALUES(?001,?004,MakePoint(?002,?003))",
            Has(command + "(2):\nselect RecoverGeometryColumn('tmp_poly','geometry',gg,'POINT')"),
            command +
                "(3):\nSELECT s.id FROM cache_tmp_poly_geometry c CROSS JOIN tmp_poly s ON s.ROWID = "
                "c.rowid WHERE c.mbr = FilterMbrIntersects(?001,?002,?003,?004) AND\ns.nominal=?006 AND\n"
                "ST_Contains(ST_GeomFromText(?005),s.geometry)=1"));
}

TEST_F(JoinGIS, RefusesWhatItCannotRun)
{
    const Table a{{"at", "n:F"}, {{"1 1", 1}}};
    const QString columns = "joinColA='at' joinColB='area' ";
    const QString notText = " does not have the String/Unknown meta-type.";
    // The numbers are those that debug shows: 1 inserts, 2 makes the geometry column, 3 queries. A
    // command of nothing but an SQL comment counts as empty.
    const auto emptyCommand = [](int number) {
        return QString("JoinGIS: Command (%1) is empty: write it, or set it back to \"Auto\".").arg(number);
    };
    const std::pair<QString, QString> cases[] = {
        {"joinColA='x'", "Error: Cannot find column 'x' on pin 0. Its columns are 'at' and 'n'."},
        {"joinColA='n'", "Error: the Join Key column 'n' on pin 0" + notText},
        {"joinColA='at' joinColB='x'",
         "Cannot find column 'x' on pin 1. Its columns are 'name', 'area', 'size' and 'code'."},
        {"joinColA='at' joinColB='code'", "Error: the Join Key column 'code' on pin 1" + notText},
        {columns + "nominalB='name'",
         "Cannot find column '' on pin 0. The setting 'nominalA' is empty. Its columns are 'at' and 'n'."},
        {columns + "nominalA='n' nominalB='name'",
         "ERROR: The meta-type of columns 'n' (on pin 0) and 'name' (on pin 1) do not match (F!=U)."},
        {columns + "outputAllColumns='0'",
         "Cannot find column 'absent' on pin 1. Its columns are 'name', 'area', 'size' and 'code'."},
        {columns + "mode='8'", "JoinGIS error: unsupported join mode"},
        {columns + "geometryA='5'",
         "JoinGIS error: geometry not yet supported: geometryA='5'; joinGIS takes 0 (point), 1 (rectangle), "
         "2 (WKT), 3 (hexadecimal) or 4 (Base64)."},
        {columns + "geometryB='5' ignoreErrorOnB='1'",
         "GIS error: geometry not yet supported: geometryB='5'; joinGIS takes 0 (point), 1 (rectangle), 2 (WKT), "
         "3 (hexadecimal) or 4 (Base64)."},
        {columns + "userQuery='1' userSQL=' -- none'", emptyCommand(3)},
        {columns + "userInsert='1'", emptyCommand(1)},
        {columns + "userMakeGeom='1'", emptyCommand(2)},
    };
    // The item "absent" is in every run, but it is reported only where outputAllColumns='0' makes
    // the items count.
    for (const auto& [attributes, message] : cases) {
        const RunResult result =
            Workbench().run("<joinGIS " + attributes + "><item>absent</item></joinGIS>", {a, zones});
        EXPECT_TRUE(result.failed() && result.table.rows.empty()) << attributes;
        EXPECT_EQ(result.errors(), message);
    }
}

} // namespace

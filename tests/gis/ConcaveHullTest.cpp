/*
 * Runs small graphs with a ConcaveHull action and checks its rows, log and errors. The action
 * makes one geometry from each run of rows with the same group value. `hulls` builds the graph
 * from extra attributes and an input table, and `evaluate` lets SpatiaLite turn the resulting
 * cells into WKT or an area, so the tests do not depend on how a geometry is encoded.
 */
#include "Geometries.h"

#include "host/GraphRun.h"

namespace {

RunResult hulls(const QString& attributes, const Input& input)
{
    // With checkSort='0' the rows are taken as they come, so the tests can pass unsorted input.
    // Each call has its own workbench and shares no state with another.
    return Workbench().run("<ConcaveHull partition='group' checkSort='0' " + attributes + "/>", {input});
}

TEST(ConcaveHull, GivesARowForEachRunOfEqualValues)
{
    const struct {
        const char* column;
        Value a, b;
    } partitions[] = {{"group", "", missing}, {"group:F", 0.1, missing}, {"group:K", 7, 8}};
    for (const auto& [column, a, b] : partitions) {
        // The values a, a, a, a, b, a make three runs, so a comes out twice. "bad" is alone in its
        // run, which leaves that group without a geometry.
        const Table input{{"Geometry", column},
                          {{"0 0", a}, {"0 4", a}, {"1 1", a}, {"4 0", a}, {"bad", b}, {"5 6", a}}};
        const RunResult result = hulls("", input);
        ASSERT_EQ(result.table.columns, QStringList({column, "Geometry"})) << result.all();
        EXPECT_EQ(result.table.column("group"), Row({a, b, a}));
        // The point 1 1 lies inside the triangle and drops out. Cells have the latitude first and
        // WKT has x first, so "5 6" becomes POINT(6 5).
        EXPECT_EQ(evaluate(result.table.column("Geometry")),
                  Row({"POLYGON((0 0, 0 4, 4 0, 0 0))", missing, "POINT(6 5)"}));
        // Rows are counted from 0: "bad" is the fifth row.
        EXPECT_THAT(result.at(LogWarning), testing::ElementsAre(Has("ConcaveHull BIND error on row 4 (")));
    }
}

TEST(ConcaveHull, TheModesAreConvexUnionAndConcave)
{
    // A grid of points in the shape of an L: 7 by 2, and 2 by 5 more.
    Table ell{{"group", "Geometry"}, {}};
    for (int x = 0; x <= 7; ++x)
        for (int y = 0; y <= (x <= 2 ? 7 : 2); ++y)
            ell.rows.push_back({"L", QString("%1 %2").arg(y).arg(x)});
    const auto area = [](const QString& attributes, const Table& input) {
        return evaluate(hulls(attributes, input).table.rows.at(0)[1], "Area(g)");
    };
    // The hull is the square of 7 by 7 without a corner triangle with legs of 5: 49 - 12.5 = 36.5.
    // The L itself has 14 + 10 = 24, so the concave result below must come close to that.
    EXPECT_EQ(area("", ell), "36.5");
    EXPECT_NEAR(area("mode='2' factor='3'", ell).text().toDouble(), 26, 1);
    // No factor is given here, so the 10 in the command is the action's own default.
    EXPECT_THAT(hulls("mode='2' allowHoles='1' debug='1'", ell).all(),
                Has("SELECT ST_ConcaveHull( ST_Collect(geometry),10,true ) FROM tmp_poly"));
    EXPECT_EQ(area("mode='3'", ell), missing);
    const Table squares{{"group", "Geometry"}, {{"a", "0 0 2 2"}, {"a", "1 1 3 3"}}};
    // Two squares of area 4 that share a square of area 1: 4 + 4 - 1 = 7.
    EXPECT_EQ(area("mode='1' geometryFormat='1'", squares), "7.0");
}

TEST(ConcaveHull, AResultThatIsNoGeometryIsMissing)
{
    // The union of a line of no length was a line without vertices, around the whole plane.
    const Table input{
        {"group", "Geometry"},
        {{"a", "LINESTRING(0 0,0 0)"}, {"b", "LINESTRING(0 0,0 0)"}, {"b", "LINESTRING(1 1,2 2)"}}};
    // In mode 0 the line of no length shrinks to its point, and the second group's hull runs from
    // 0 0 through 1 1 to 2 2. In mode 1 such a line adds nothing: the first group is missing and
    // the second keeps its real line.
    const struct {
        const char* mode;
        Row geometries;
    } cases[] = {
        {"0", {"POINT(0 0)", "LINESTRING(0 0, 2 2)"}},
        {"1", {missing, "MULTILINESTRING((1 1, 2 2))"}},
    };
    for (const auto& [mode, geometries] : cases) {
        const RunResult result = hulls(QString("geometryFormat='2' mode='%1'").arg(mode), input);
        EXPECT_EQ(evaluate(result.table.column("Geometry")), geometries) << mode << result.all();
    }
}

TEST(ConcaveHull, RegisteringEachGroupChangesNoRow)
{
    const Table input{{"group:K", "Geometry"},
                      {{1, "unparsable"},
                       {1, square(0, 0)},
                       {1, square(2, 2)},
                       {2, "LINESTRING(0 0, 1 1, 2 0)"},
                       {3, "unparsable"},
                       {4, "POINT(1 2)"}}};
    const RunResult plain = hulls("geometryFormat='2'", input);
    // The hull of the two unit squares is a square of 3 by 3 without two corner triangles of area
    // 2: 9 - 4 = 5. The unparsable row in group 1 is left out, while group 3 has nothing else and
    // is missing.
    EXPECT_EQ(evaluate(plain.table.column("Geometry"), "Area(g)"), Row({"5.0", "1.0", missing, "0.0"}));

    const RunResult debug = hulls("geometryFormat='2' debug='1'", input);
    EXPECT_EQ(debug.table, plain.table);
    // Three for four groups, because group 3 has no geometry to register.
    EXPECT_EQ(debug.at(LogDetail).count("ConcaveHull:RecoverGeometry:1"), 3);
    EXPECT_THAT(debug.all(), Has("Command (3):\nSELECT ST_ConvexHull( ST_Collect(geometry)) FROM tmp_poly"));
}

TEST(ConcaveHull, RunsTheUsersCommandsForEachGroup)
{
    const RunResult result =
        hulls("userInsert='1' userInsertSQL='insert into tmp_poly values(MakePoint(?1+10,?2))' "
              "userMakeGeom='1' userMakeGeomSQL='update tmp_poly set geometry=ShiftCoords(geometry,0,20)'",
              Table{{"group", "Geometry"}, {{"a", "1 2"}, {"b", "3 4"}}});
    // For "1 2", ?1 is the longitude 2 and ?2 the latitude 1. The insert gives (2 + 10, 1) and the
    // update adds 20 to y, hence 12 21.
    EXPECT_EQ(evaluate(result.table.column("Geometry")), Row({"POINT(12 21)", "POINT(14 23)"}));
}

TEST(ConcaveHull, AGroupCutShortUpstreamGivesNoRow)
{
    // The row of "b" closes group "a", so that one is complete. Group "b" is still open when the
    // input breaks off, and a hull of part of its rows would be wrong.
    for (Ending ending : {Ending::Failure, Ending::Stop})
        EXPECT_EQ(hulls("", {Table{{"group", "Geometry"}, {{"a", "1 2"}, {"b", "3 4"}}}, ending})
                      .table.column("group"),
                  Row{"a"});
}

TEST(ConcaveHull, FailsOnWhatItCannotCollect)
{
    const Value point = base64Of("POINT(1 2)");
    const QString mixed = "Cannot RecoverGeometryColumn(unsupported geometry type?)";
    // The first row is a valid point in SRID 4326 in each case, so the failure comes from the
    // second cell or from the attributes.
    const struct {
        QString attributes;
        Value second;
        QString message;
    } cases[] = {
        {"", base64Of("POINT(1 2)", 3857),
         mixed + ": its geometries have the types POINT and the SRIDs 3857, 4326"},
        {"", base64Of(square(0, 0)),
         mixed + ": its geometries have the types POINT, POLYGON and the SRIDs 4326"},
        {"mode='2' factor='x'", point,
         "ERROR: ConcaveHull: the setting 'factor' is 'x'; it must be a number."},
        {"userInsert='1' userInsertSQL='x'", point, "Error SQLite: SQL error or missing database"},
        {"userInsert='1'", point, "ConcaveHull: Command (1) is empty: write it, or set it back to \"Auto\"."},
        {"userInsert='1' userInsertSQL='select 1'", point, "ConcaveHull: error inserting geometry on row 0"},
    };
    for (const auto& [attributes, second, message] : cases) {
        const RunResult result = hulls("geometryFormat='4' " + attributes,
                                       Table{{"group", "Geometry"}, {{"a", point}, {"a", second}}});
        EXPECT_TRUE(result.failed() && result.table.rows.empty()) << message;
        EXPECT_EQ(result.errors(), message);
    }
}

TEST(ConcaveHull, ChecksThatTheInputIsDeclaredSorted)
{
    Input input = Table{{"Geometry", "group"}, {{"1 2", "a"}}};
    const QString notSorted =
        "ERROR ConcaveHull: the input table must be sorted on column 'group'. With "
        "checkSort='0' the rows are taken as they come, and each run of rows with the same "
        "value makes a group.\n";
    // A group key in second place does not help: rows sorted on Geometry first can scatter the
    // rows of a group.
    const std::pair<SortInfos, QString> cases[] = {
        {{}, notSorted},
        {{{"Geometry"}, {"group"}}, notSorted},
        {{{"group", 'D'}}, "ERROR ConcaveHull: un-supported sort-type for column 'group'.\n"},
    };
    for (const auto& [keys, message] : cases) {
        input.sortInfos = keys;
        EXPECT_EQ(Workbench().run("<ConcaveHull partition='group'/>", {input}).errors(), message);
    }

    input.sortInfos = {{"group", 'Z'}, {"Geometry"}};
    Workbench bench;
    SortInfos declared;
    ActionItem& action = bench.add("<ConcaveHull partition='group'/>", {input});
    GraphRun run(bench.graph);
    // The sort keys are read from the rows that pass, so the watcher must be in place before
    // `execute`. They name the group alone, although the input was also sorted on Geometry.
    run.watch(action, [&](const OneRow& row) { declared = row.getSortInfosDeep(); });
    run.execute();
    EXPECT_EQ(declared, SortInfos({{"group", 'Z'}}));
}

} // namespace

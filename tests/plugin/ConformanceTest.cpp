// What holds for every action, whatever it does.

#include "common/ConnectorAction.h"
#include "host/Palette.h"
#include "host/UpdateClassWidget.h"
#include "support/Databases.h"
#include "support/SasFiles.h"

#include <QPixmap>

#include <latch>
#include <ranges>
#include <thread>

namespace {

// One row of the test matrix. addCase pastes name, attributes and content into an XML element
// without escaping them, so they must already be valid XML.
struct Case {
    const char* name;
    // How many copies of the input table are connected, one to each pin. 0 marks a reader, which
    // EndsAsItsInputEnds passes over.
    int inputCount;
    const char* attributes; ///< LINK stands for the database's connection string
    const char* content = "";
};

// Each point lies in the bounding box of its row's triangle but outside the triangle itself: the
// first triangle covers y <= x, while the point has 0.7 > 0.2. Whoever changes the rows must leave
// every case at least one row of output, because the second-run test asserts that.
const Table places{
    {"id:K", "point", "Geometry"},
    {{1, "0.2 0.7", "POLYGON((0 0,1 0,1 1,0 0))"}, {2, "2.2 2.7", "POLYGON((2 2,3 2,3 3,2 2))"}}};

/// In the palette's order.
const Case cases[] = {
    {"readODBC", 0, "odbcname='db'", "<sql>SELECT 1 AS n</sql>"},
    {"readOleDB2", 0, "oledbName='db'", "<query>SELECT 1 AS n</query>"},
    {"readOleDB", 0, "", "<connection>LINK</connection><query>SELECT 1 AS n</query>"},
    {"readSAS", 0, "fileName='in.sas7bdat'"},
    {"CreateTable", 1, "odbcName='db' tableName='made' opMode='3' includeDropStatement='1'"},
    {"upsertODBC", 1, "odbcname='db' writeAllColumns='1'", "<table>t</table>"},
    {"upsertOleDB", 1, "oledbName='db' writeAllColumns='1'", "<table>t</table>"},
    {"ExportToLantiro", 1, "fileName='lantiro.sqlite' publish='0'"},
    {"readSQLite", 0, "fileName=':memory:'", "<sql>SELECT 1 AS n</sql>"},
    {"writeSQLite", 1, "fileName='out.sqlite'"},
    {"joinGIS", 2, "joinColA='point' joinColB='Geometry' geometryB='2' prefixB='b_'"},
    {"loadShape", 0, "fileName='in.shp'"},
    {"saveShapeGIS", 1, "fileName='out.shp' geometryFormat='2'"},
    {"ConcaveHull", 1, "partition='id' geometryFormat='2' checkSort='0'"},
    {"SimplifyGIS", 1, "geometryFormat='2'"},
    {"GeometryInfo", 1, "geometryFormat='2'"},
    {"ExpandGIS", 1, "geometryFormat='2'"},
    {"reprojectGIS", 1, "geometryFormat='2' SRIDDestination='3857'"},
    {"tesselateGIS", 1, "points='point' geometryName='cell'"},
    {"ConvertGIS", 1, "geometryFormat='2' geometryFormatDest='4'"},
    {"loadGeoPkg", 0, "fileName='in.gpkg'"},
    {"ClosestPoint", 1, "geometryFormat='2' pointCol='point'"},
};

// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName builds the test
// names from it. So case names must be unique and consist of letters, digits and underscores.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

/// A bench with the database and the files that the cases need.
struct Stage : Workbench {
    Stage()
    {
        db.addLink(*this);
        // The columns are those of places, so that the upsert cases with writeAllColumns find a
        // target for each input column.
        db.execute("CREATE TABLE t(id INTEGER, point TEXT, Geometry TEXT)");
        writeSasFile(path("in.sas7bdat"), Table{{"n:F"}, {{1}}});
    }

    // Adds the action of a case and connects its inputs. A file that the action reads is first
    // made by running the matching writer, always from places and not from the given input. May be
    // called repeatedly on one stage.
    ActionItem& addCase(const Case& c, const Input& input = places)
    {
        // The QString makes this a comparison of texts; == between two const char* would compare
        // addresses.
        if (c.name == QString("loadShape"))
            run("<saveShapeGIS fileName='in.shp' geometryFormat='2'/>", {places});
        if (c.name == QString("loadGeoPkg"))
            run("<saveShapeGIS fileName='in.gpkg' geometryFormat='2' outputMode='2'/>", {places});
        // The three-argument arg fills all places in one pass, so a percent sign in a value is not
        // taken for a place. A writeSQLite case becomes <writeSQLite
        // fileName='out.sqlite'></writeSQLite>.
        const QString xml = QString("<%1 %2>%3</%1>").arg(c.name, c.attributes, c.content);
        // The connection string is known only at run time. The replacement covers the whole
        // element, so LINK must not occur in a case for another reason.
        return add(QString(xml).replace("LINK", "Provider=MSDASQL;" + db.connectionString()),
                   std::vector<Input>(c.inputCount, input));
    }

    // As a member it exists before the constructor's body links it, and it is destroyed before the
    // Workbench base.
    TestDatabase db{Engine::SQLite};
};

struct EveryAction : testing::TestWithParam<Case> {
    Stage stage;
};

/// Gives the field a value that is not its default, and that needs escaping if it is a text.
struct Change {
    void operator()(bool* field) const { *field = !*field; }
    // Steps down at the maximum so that the value stays in range and still changes: with a maximum
    // of 3, 2 becomes 3 and 3 becomes 2.
    void operator()(int* field) const { *field += *field < attribute.maximum ? 1 : -1; }
    // 0.125 is a power of two and adds no binary rounding of its own.
    void operator()(double* field) const { *field += 0.125; }
    // The attribute's name at the end keeps texts with equal defaults apart, so that two swapped
    // fields are noticed.
    void operator()(QString* field) const { *field += "a'\"<&>\t\né" + QString(attribute.name); }

    const Attribute& attribute;
};

} // namespace

TEST(Conformance, ThePaletteHoldsTheseActionsInThisOrderEachWithAnIcon)
{
    const auto& prototypes = pluginPalette().prototypes;
    // Has to stop the test on a difference, because the loop indexes cases by the palette's size.
    ASSERT_EQ(prototypes.size(), std::size(cases));
    for (std::size_t i = 0; i < prototypes.size(); ++i) {
        EXPECT_EQ(prototypes[i]->getName(), cases[i].name);
        EXPECT_FALSE(prototypes[i]->getIcon(1).isNull()) << cases[i].name;
    }
}

TEST_P(EveryAction, KeepsEveryAttributeThroughSavingAndLoading)
{
    // A cast to a reference throws std::bad_cast for an action of another type, which fails the
    // test.
    auto& action = dynamic_cast<ConnectorAction&>(stage.addCase(GetParam()));
    for (const Attribute& attribute : action.attributes.all())
        std::visit(Change{attribute}, attribute.field);
    const QString xml = savedXml(action);

    auto& loaded = stage.add<ConnectorAction>(xml);
    for (std::size_t i = 0; i < action.attributes.all().size(); ++i)
        EXPECT_EQ(loaded.attributes.all()[i].text(), action.attributes.all()[i].text())
            << action.attributes.all()[i].name;
    // Comparing the whole XML also covers what is saved outside the attribute list.
    EXPECT_EQ(savedXml(loaded), xml);
}

TEST_P(EveryAction, HasAPanel)
{
    const std::unique_ptr<UpdateClassWidget> panel(stage.addCase(GetParam()).createInterface(nullptr));
    ASSERT_TRUE(panel);
    panel->show();
}

TEST_P(EveryAction, GivesTheSameRowsInASecondRunHoweverOftenItIsClosed)
{
    ActionItem& action = stage.addCase(GetParam());
    // Closing before any run must do no harm.
    action.closeRun();
    const RunResult first = stage.run(action);
    ASSERT_TRUE(first.succeeded() && !first.table.rows.empty()) << first.all();
    action.closeRun();
    const RunResult second = stage.run(action);
    EXPECT_TRUE(second.succeeded()) << second.all();
    EXPECT_EQ(second.table, first.table);
}

TEST_P(EveryAction, EndsAsItsInputEnds)
{
    if (GetParam().inputCount == 0)
        return;
    const Table empty{places.columns, {}};
    const RunResult result = stage.run(stage.addCase(GetParam(), empty));
    EXPECT_TRUE(result.succeeded() && result.table.rows.empty()) << result.all();
    // With both tables the ending is tested with and without rows before it.
    for (const Table& table : {empty, places}) {
        EXPECT_EQ(stage.run(stage.addCase(GetParam(), {table, Ending::Failure})).state, RunningState::Failed);
        EXPECT_EQ(stage.run(stage.addCase(GetParam(), {table, Ending::Stop})).state, RunningState::Stopped);
    }
}

// The empty prefix gives names such as EveryAction.HasAPanel/readODBC.
INSTANTIATE_TEST_SUITE_P(, EveryAction, testing::ValuesIn(cases), testing::PrintToStringParamName());

/// The threads start together on a GIS action, so they also race for the first load of SpatiaLite.
TEST(Conformance, AllActionsRunOnSeveralThreadsAtOnce)
{
    constexpr int threadCount = 4;
    std::deque<Stage> stages(threadCount);
    // A bench keeps its log for one thread only.
    struct : Frontend {
        void log(int, const QString&) override {}
    } silence;

    std::latch start(threadCount);
    // Declared after the stages and the latch, so the threads are joined before anything they use
    // is destroyed.
    std::vector<std::jthread> threads;
    for (Stage& stage : stages) {
        // stage is itself a reference, so the capture refers to the element of the deque and stays
        // valid after the loop moves on.
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (const Case& c : cases | std::views::reverse)
                EXPECT_TRUE(stage.run(stage.addCase(c)).succeeded()) << c.name;
        });
    }
}

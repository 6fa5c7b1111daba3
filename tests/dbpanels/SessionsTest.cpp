/*
 * Plays whole user sessions against a PostgreSQL database by clicking the real widgets and then
 * looking at the action, the saved XML and the tables. The fixture gives each test a database
 * holding the table city and a workbench whose parameters the runs share. Replies to dialogs are
 * queued before the click that opens the dialog. Runs may go on after the click returns, so their
 * results are polled for with a time limit.
 */
#include "host/GraphFile.h"
#include "odbc/ActionCreateTable.h"
#include "support/Databases.h"
#include "support/PanelDriver.h"
#include "window/EditWindow.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>

namespace {

struct PanelSession : testing::Test {
    PanelSession() { db.execute("create table city (name varchar(20)); insert into city values ('Oslo')"); }

    // Declared before the workbench and so destroyed after it: the database is still there while
    // the graph that links to it goes down.
    TestDatabase db{Engine::PostgreSQL};
    Workbench bench;
};

void pickCity(const WidgetDriver& wizard)
{
    wizard.choose("tableViewTables", "city");
    // The same steps serve the query wizard and the plain choice of a table; the button is pressed
    // just where the dialog shows it.
    if (wizard.isVisible("pbSelectAll"))
        wizard.click("pbSelectAll");
    wizard.click("pbOk");
}

bool runDialogShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // The list of top level widgets includes hidden ones, so a dialog that merely exists must not
    // count as shown.
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && qobject_cast<const QProgressDialog*>(window);
    });
}

} // namespace

TEST_F(PanelSession, ANewUserConnectsComposesCreatesRunsSavesAndReopens)
{
    bench.addAfter(bench.add("<readODBC id='1'/>"), "<CreateTable id='2'/>");
    bench.writeFile("graph.xml", "");
    Answers answers;
    {
        // The inner scope destroys this window before the file is loaded again, so the second half
        // sees just what was saved.
        EditWindow window(bench.graph, bench.path("graph.xml"));
        const WidgetDriver user(window);
        user.choose("lwActions", 0);
        // Queued first because the reply has to be waiting when the click opens the dialog.
        answers.next([&](const WidgetDriver& links) {
            links.click("pbAdd");
            links.type("leName", "pg");
            links.type("leConnectionString", db.connectionString());
            links.press();
        });
        user.click("pbManageODBC");
        answers.next(pickCity);
        user.click("pbWizard");

        user.choose("lwActions", 1);
        user.type("leTableName", "towns");
        user.click("pbDryRun");
        // The column name from city reaches the generated SQL once the dry run has fetched the
        // query's columns, which takes a while.
        ASSERT_TRUE(eventually([&] { return user.shown("pteSQL1").contains("name"); }))
            << user.shown("pteLog");
        // The dry run must leave the database alone, so selecting from the new table still throws.
        EXPECT_ANY_THROW(db.query("select * from towns"));
        user.click("pbRun");
        ASSERT_TRUE(eventually([&] { return user.isEnabled("pbRun"); }));
        user.screenshots("first-session");
        // That the query works at all proves the table and its column exist; the count of 0 shows
        // that Oslo was not copied.
        EXPECT_EQ(db.query("select count(name) from towns").rows, (Rows{{"0"}})) << user.shown("pteLog");
        user.click("pbSave");
    }

    QString error;
    const auto graph = loadGraph(bench.path("graph.xml"), pluginPalette(), &error);
    ASSERT_TRUE(graph) << error;
    EditWindow window(*graph, bench.path("graph.xml"));
    const WidgetDriver user(window);
    user.choose("lwActions", 0);
    EXPECT_EQ(user.shown("cbODBCLink"), "pg");
    EXPECT_THAT(user.shown("pteQuery"), Has("FROM public.city"));
    user.choose("lwActions", 1);
    EXPECT_EQ(user.shown("leTableName"), "towns");
}

TEST_F(PanelSession, ApplyReportsSuccessAndFailure)
{
    db.addLink(bench);
    PanelDriver panel(bench, "<CreateTable tableName='made'/>");
    panel.click("pbGetFromAllRows");
    ASSERT_TRUE(eventually([&] { return dynamic_cast<ActionCreateTable&>(panel.action).metaGathered; }));
    panel.click("pbApply2");
    EXPECT_EQ(panel.answers.takeMessages(), "Apply SQL: SQL applied Ok") << bench.logged.all();
    EXPECT_TRUE(db.query("select a, b, c from made").rows.empty());
    panel.click("pbApply1");
    EXPECT_EQ(panel.answers.takeMessages(), "Apply SQL: Error executing statement: check log window.");
}

TEST_F(PanelSession, AMetaDataRunDoesNotOutliveItsPanel)
{
    db.addLink(bench);
    // The first run is still at the database when the panel goes; the second has only its end queued.
    for (const auto& [sql, stillRunning] :
         {std::pair{"select pg_sleep(0.8)", true}, {"select 1 as a", false}}) {
        SCOPED_TRACE(sql);
        auto& action =
            bench.addAfter(bench.add(QString("<readODBC odbcname='db'><sql>%1</sql></readODBC>").arg(sql)),
                           "<CreateTable/>");
        const auto& createTable = dynamic_cast<ActionCreateTable&>(action);
        PanelDriver panel(bench, action);
        if (stillRunning)
            panel.answers.press("Yes"); // a function that is called may write
        panel.click("pbGetFromAllRows");
        EXPECT_TRUE(bench.parameters.skipDatabaseWrites);
        // The sleeping query is still running after the click and shows its progress dialog; the
        // quick one has ended by then and shows none.
        EXPECT_EQ(runDialogShown(), stillRunning);
        // Destroys the panel with the run, or the notice of its end, still pending.
        panel.panel.reset();
        // Long enough for the first run to end, had it been left running.
        QTest::qWait(1000);
        EXPECT_FALSE(createTable.metaOnly);
        EXPECT_FALSE(createTable.metaGathered);
        EXPECT_TRUE(createTable.inputMeta.names.isEmpty());
        // The flag lives in the bench and outlasts the panel, so the panel has to put it back;
        // left set, it would carry over into the next round.
        EXPECT_FALSE(bench.parameters.skipDatabaseWrites);
        EXPECT_FALSE(runDialogShown());
    }
}

TEST_F(PanelSession, AFailedMetaDataRunRegeneratesNothing)
{
    db.addLink(bench);
    auto& action =
        bench.addAfter(bench.add("<readODBC odbcname='db'><sql>select * from nowhere</sql></readODBC>"),
                       "<CreateTable odbcName='db' tableName='made'/>");
    const auto& createTable = dynamic_cast<ActionCreateTable&>(action);
    PanelDriver panel(bench, action);
    panel.click("pbGenerateSQL"); // as the tab of the run's button would when it comes to the front
    const QString before = createTable.sqlText;
    panel.click("pbGetFromAllRows");
    // The flag is set for the length of a metadata run, so its return to false marks the end, also
    // of a run that failed.
    ASSERT_TRUE(eventually([&] { return !bench.parameters.skipDatabaseWrites; }));
    // Gives queued follow-up work its chance to run, since the checks below are about things that
    // must not happen.
    QApplication::processEvents();
    EXPECT_FALSE(createTable.metaGathered);
    EXPECT_FALSE(createTable.metaOnly);
    EXPECT_EQ(createTable.sqlText, before);
    EXPECT_EQ(panel.answers.takeMessages(), "");
}

TEST_F(PanelSession, TablesAreChosenFromTheDatabase)
{
    db.addLink(bench);
    for (const char* xml :
         {"<upsertODBC odbcname='db'/>", "<upsertOleDB oledbName='db'/>", "<CreateTable/>"}) {
        PanelDriver panel(bench, xml);
        panel.answers.next(pickCity);
        panel.click("pbSelectTable");
        EXPECT_THAT(panel.saved(), Has("public.city"));
        EXPECT_EQ(panel.notified(), "D");
    }

    PanelDriver panel(bench, "<readOleDB2 oledbName='db'/>");
    panel.answers.next(pickCity);
    panel.click("pbWizard");
    EXPECT_THAT(panel.saved(), Has("FROM public.city"));
    panel.choose("cbFieldType", 0);
    panel.answers.press("OK");
    // Unlike the three actions above, this one's button is answered with OK alone and yields the
    // name in upper case, without a schema.
    panel.click("pbSelectTable");
    EXPECT_EQ(panel.shown("pteField"), "CITY");
    EXPECT_THAT(panel.saved(), Has("CITY"));
}

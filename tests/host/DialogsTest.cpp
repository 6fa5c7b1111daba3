/*
 * Drives the host's dialogs the way a user would and checks what they return and leave behind.
 * HostDialogs wires three Spy sources in a row, and each Spy notes how often it ran and whether
 * writes were off, which shows how far a run reached. Where a call returns only once its dialog is
 * closed, the test hands its answer to answers beforehand. CountingRunner counts the ends of the
 * runs that are started without such a call.
 */
#include "host/EngineRunner.h"
#include "host/Palette.h"
#include "support/Answers.h"
#include "support/Workbench.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

namespace {

/// A source that notes how it was run.
struct Spy : TableSource {
    using TableSource::TableSource;

    bool hasSideEffects() const override { return writes; }
    int init() override
    {
        ++runs;
        // The flag is noted during the run because it is set back afterwards.
        writesWereOff = globalParameters->skipDatabaseWrites;
        // A hanging source stays here until the run is stopped, which keeps the run's dialog open
        // for as long as the test needs it.
        while (hangs && isRunning())
            QThread::msleep(1);
        return TableSource::init();
    }

    bool writes = false;
    bool hangs = false;
    bool writesWereOff = false;
    int runs = 0;
};

struct CountingRunner : EngineRunner {
    explicit CountingRunner(int& ends) : ends(ends) {}
    void runFinished() override { ++ends; }

    // A reference, so that the count can still be read once the runner is destroyed.
    int& ends;
};

struct HostDialogs : testing::Test {
    Workbench bench;
    Answers answers;
    // Members are initialised in the order they are declared, so the workbench has to come before
    // the sources, and each source before the one that it feeds.
    Spy& first = add(nullptr);
    Spy& source = add(&first);
    Spy& edited = add(&source);
    bool ok = false;

    Spy& add(Spy* upstream)
    {
        auto spy = std::make_unique<Spy>(
            Table{{"id:K", "name", "city"}, {{1, "Ada", "London"}, {2, "Bo", "Oslo"}}}, &bench.parameters);
        spy->nInputPins = 1;
        if (upstream)
            bench.graph.connect(*upstream, *spy, 0);
        // Moving the pointer into the graph leaves the object where it is, so the connection made
        // above still holds.
        return static_cast<Spy&>(bench.graph.add(std::move(spy)));
    }

    template<class Choice>
    Choice select(const Choice& current, PinOutMetaData* description = nullptr)
    {
        // The chooser asks for the columns that arrive at input pin 0 of edited, so it has to run
        // what lies upstream of it.
        return MainUI::selectColumn(nullptr, &bench.graph, current, 0, &edited, &ok, description);
    }
};

TEST_F(HostDialogs, ColumnsComeFromTheFirstRowOfARunWithoutWrites)
{
    answers.next([](const WidgetDriver& dialog) {
        EXPECT_EQ(dialog.shown("lwColumns"), "id,name,city");
        dialog.choose("lwColumns", "city");
        dialog.screenshots("column-chooser");
        dialog.press();
    });
    PinOutMetaData description;
    EXPECT_EQ(select(QString("name"), &description), "city");
    EXPECT_TRUE(ok);
    // The description covers the whole input and not just the chosen column: its first type is
    // that of "id".
    EXPECT_EQ(description.types.value(0).type, 'K');
    // The run ended after one of the two rows, hence 0.5, and the edited action itself did not
    // run.
    EXPECT_EQ(source.completion(), 0.5);
    EXPECT_EQ(edited.runs, 0);
    EXPECT_TRUE(source.writesWereOff);
    // Writes were off during the run only. Left off, the flag would silence the writes of the
    // user's next real run.
    EXPECT_FALSE(bench.parameters.skipDatabaseWrites);
    EXPECT_EQ(bench.parameters.runningState, RunningState::Idle);
}

TEST_F(HostDialogs, AListKeepsItsOrderAndItsUnknownNamesEvenWithoutRows)
{
    // The names come from the table's header, so they are there without any row.
    source.input.table.rows.clear();
    answers.next([](const WidgetDriver& dialog) {
        dialog.choose("lwColumns", "id");
        dialog.type("leName", "typed");
        dialog.screenshots("columns-chooser");
        dialog.press();
    });
    // The present names stay in front, also "gone", which the input does not have. The chosen "id"
    // and the typed name follow.
    EXPECT_EQ(select(QStringList{"city", "gone"}), QStringList({"city", "gone", "id", "typed"}));
}

TEST_F(HostDialogs, TheNameIsTypedWhenTheRunWouldWriteOrFails)
{
    const auto typeAfter = [&](const char* reason) {
        answers.next([reason](const WidgetDriver& dialog) {
            EXPECT_THAT(dialog.shown("lblProblem"), Has(reason));
            dialog.type("leName", "typed");
            dialog.screenshots("column-chooser-unknown");
            dialog.press();
        });
        EXPECT_EQ(select(QString()), "typed");
    };
    // A run that fails gives no columns, so the dialog shows the reason and lets the user type a
    // name.
    source.input = {Table{{"id:K"}, {}}, Ending::Failure};
    typeAfter("failed");
    // The action that writes is two steps upstream of the edited one, yet it keeps the run from
    // starting: first.runs stays at 1, from the failed run before.
    first.writes = true;
    typeAfter("may write a file");
    EXPECT_EQ(first.runs, 1);
}

TEST_F(HostDialogs, ARunnerAsksBeforeItRunsWhatWrites)
{
    int ends = 0;
    CountingRunner runner(ends);
    first.writes = true;
    // After "No" nothing runs, but runFinished is still called once, with succeeded false. After
    // "Yes" the whole chain runs.
    for (const bool agrees : {false, true}) {
        answers.press(agrees ? "Yes" : "No");
        runner.run(-1, &edited, EngineRunner::OutputPin, true);
        // The run ends at some later time, so the test waits for it. The exchange sets the count
        // back to 0 for the next round.
        ASSERT_TRUE(eventually([&] { return std::exchange(ends, 0) == 1; }));
        EXPECT_EQ(runner.succeeded, agrees);
        EXPECT_EQ(edited.runs, int(agrees));
    }
    // Unlike the column chooser, this run went through all the rows.
    EXPECT_EQ(edited.completion(), 1);
}

TEST_F(HostDialogs, ALongRunCanBeStoppedAndADestroyedRunnerIsNotCalled)
{
    int ends = 0;
    source.hangs = true;
    auto runner = std::make_unique<CountingRunner>(ends);
    runner->run(-1, &edited, EngineRunner::OutputPin, true);
    // run has returned although the source still hangs, so the progress dialog can be reached from
    // here.
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    WidgetDriver(*dialog).screenshots("run-dialog");
    // Escape cancels the dialog, which stops the run and so releases the hanging source.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return ends == 1; }));
    EXPECT_FALSE(runner->succeeded);

    runner->run(-1, &edited, EngineRunner::OutputPin, true);
    // The runner goes while its run is under way. Handling the waiting events gives a late call
    // the chance to show itself, which would make the count 2.
    runner.reset();
    QApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_FALSE(bench.parameters.skipDatabaseWrites);
}

TEST_F(HostDialogs, PasswordsAreMaskedAndSurviveAnEditAroundThem)
{
    ConnectionLink link;
    link.name = "lite";
    // Within braces a semicolon does not end the value and "}}" stands for one brace, so the first
    // password is "a;}b". ${PW} names a variable and holds no secret, so it stays readable.
    link.connectionString = "Provider=P;PWD={a;}}b};Password=${PW};Jet OLEDB:Database Password=secret";
    bench.parameters.oleDBLinks.links = {link};
    answers.next([](const WidgetDriver& dialog) {
        const QString shown = dialog.shown("leConnectionString");
        EXPECT_EQ(shown, "Provider=P;PWD=********;Password=${PW};Jet OLEDB:Database Password=********");
        dialog.screenshots("oledb-links");
        // The user edits the masked text. The masks that are left alone must turn back into the
        // old passwords, while the new one is taken as typed and masked in its turn.
        dialog.type("leConnectionString", shown + ";Pwd=new");
        EXPECT_THAT(dialog.shown("leConnectionString"), Has(";Pwd=********"));
        dialog.type("leName", "renamed");
        dialog.press();
    });
    EXPECT_EQ(MainUI::editOleDBConnection(nullptr, &bench.parameters), 0);
    EXPECT_EQ(bench.parameters.oleDBLinks.links[0].connectionString, link.connectionString + ";Pwd=new");
}

TEST_F(HostDialogs, LinksChangeOnlyAtOkAndNeedDistinctNames)
{
    const ConnectionList& list = bench.parameters.odbcLinks;
    answers.next([](const WidgetDriver& dialog) {
        dialog.click("pbAdd");
        dialog.press("Cancel");
    });
    // After Cancel the result is -1, the added link is gone, and nobody is told of a change.
    EXPECT_EQ(MainUI::editODBCConnection(nullptr, &bench.parameters), -1);
    EXPECT_TRUE(list.links.isEmpty());
    EXPECT_EQ(bench.notifications, "");

    answers.next([&](const WidgetDriver& dialog) {
        // Adds three links, of which the last two share a name.
        for (const char* name : {"unwanted", "sales", "sales"}) {
            dialog.click("pbAdd");
            dialog.type("leName", name);
        }
        dialog.choose("lwLinks", "unwanted");
        dialog.click("pbRemove");
        // OK is refused while two links are both called "sales", and the dialog stays open. The
        // typing that follows goes to the second of them, which ends up as links[1].
        dialog.press();
        EXPECT_THAT(answers.takeMessages(), Has("a name of its own"));
        dialog.type("leName", "stock");
        dialog.type("leDsn", "warehouse");
        dialog.type("lePassword", "secret");
        EXPECT_EQ(dialog.find<QLineEdit>("lePassword").echoMode(), QLineEdit::Password);
        dialog.screenshots("odbc-links");
        dialog.press();
    });
    ASSERT_EQ(MainUI::editODBCConnection(nullptr, &bench.parameters), 1);
    EXPECT_EQ(list.links[0].name, "sales");
    EXPECT_EQ(list.links[1].dsn, "warehouse");
    EXPECT_EQ(list.links[1].password, "secret");
    EXPECT_TRUE(list.links[1].sendPassword);
    EXPECT_EQ(bench.notifications, "D");
}

TEST_F(HostDialogs, EveryActionOpensAHelpPageThatNamesIt)
{
    for (const auto& prototype : pluginPalette().prototypes) {
        prototype->showHelp();
        // Owning the viewer deletes it at the end of each turn, so the next turn finds its own
        // page at the top level and not this one. Without a page the cast gives null and the test
        // stops.
        const std::unique_ptr<QTextBrowser> viewer(
            qobject_cast<QTextBrowser*>(QApplication::topLevelWidgets().value(0)));
        ASSERT_TRUE(viewer) << prototype->getName();
        // The general page about the host does not count as help for an action.
        EXPECT_NE(viewer->source().fileName(), "host.md") << prototype->getName();
        EXPECT_TRUE(viewer->toPlainText().contains(prototype->getName())) << prototype->getName();
    }
}

TEST_F(HostDialogs, ACopyGoesWhereTheUserSays)
{
    bench.writeFile("data.db", "rows");
    answers.file(bench.path("copy.db"));
    copyForWeb(bench.path("data.db"));
    EXPECT_EQ(bench.readFile("copy.db"), "rows");

    answers.file(bench.path("other.db"));
    // A source file that does not exist leads to a message instead of a copy.
    copyForWeb(bench.path("missing.db"));
    EXPECT_THAT(answers.takeMessages(), Has("Cannot copy"));
}

} // namespace

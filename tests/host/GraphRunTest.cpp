/*
 * Runs small graphs and checks the order in which the host calls the actions, how failures and
 * stops end a run, and what it warns of and reports. The fixture feeds rows from a TableSource
 * into one or more Probes, which note their init, step and close calls in one shared list and let
 * a test change what they do through public fields. Tests that need an action's rows and log use
 * bench.run, while those that need the outcome or the progress run a GraphRun themselves.
 */
#include "host/GraphRun.h"
#include "common/ConnectorAction.h"
#include "support/Workbench.h"

#include <QRegularExpression>
#include <QThread>

#include <mutex>

namespace {

const CatalogueEntry probeEntry{"Probe", nullptr, "", "", ""};

/// Passes rows on, notes the host's calls, and lets a test act in each step.
class Probe : public ConnectorAction {
public:
    Probe(Workbench& bench, QString name, QStringList& calls)
        : ConnectorAction(probeEntry, XMLNode::emptyNode(), &bench.parameters), name(name), calls(calls)
    {
    }

    int closeRun() override
    {
        calls << "close " + name;
        return 0;
    }
    void setRunFunction() override { setStep<&Probe::step>(); }
    double computeCompletion() override
    {
        return estimate ? *estimate : ConnectorAction::computeCompletion();
    }

    bool refuses = false;
    bool readsInput = true;
    std::optional<double> estimate;
    /// Gets the output row, already marked ready, and returns the step's result.
    std::function<int(OneRow&)> onRow = [](OneRow&) { return 0; };

private:
    double oldestHostVersion() const override { return 1; }
    bool prepareRun() override
    {
        calls << "init " + name;
        // True refuses the run, as in the other calls where a result other than zero means
        // failure.
        return refuses;
    }
    int step()
    {
        // Noted before anything else, so that a step which reads nothing still shows in the list.
        // The step returns 1 when it is finished and 0 to be called again.
        calls << "step " + name;
        if (!readsInput)
            return 1;
        const OneRow* row = getNextRowFromInPin(0);
        // No row may mean the end of the input, but also a failure or a stop upstream, or a pin
        // with no wire. The step ends alike in each case, and the host has to tell them apart.
        if (!row)
            return 1;
        getOutputRowForOutputPin(0)->copyFrom(*row);
        // The row is marked ready before onRow acts, so a step that returns 1 can still hand on
        // its last row, and one that throws does so with a row pending.
        setRowReadyForOutput(0);
        return onRow(*getOutputRowForOutputPin(0));
    }

    QString name;
    QStringList& calls;
};

struct GraphRunTest : testing::Test {
    ActionItem& source(Ending ending = Ending::Normal)
    {
        // The default source gives the rows 1, 2 and 3, and ending says how it finishes after
        // them.
        const Input input(Table{{"n:K"}, {{1}, {2}, {3}}}, ending);
        return bench.graph.add(std::make_unique<TableSource>(input, &bench.parameters));
    }

    Probe& probe(ActionItem* from, const char* name = "")
    {
        // All probes of a test write to the same list, which gives the order of calls across the
        // graph.
        ActionItem& added = bench.graph.add(std::make_unique<Probe>(bench, name, calls));
        if (from)
            bench.graph.connect(*from, added, 0);
        return static_cast<Probe&>(added);
    }

    Workbench bench;
    QStringList calls;
};

} // namespace

TEST_F(GraphRunTest, ChainsRunOneAfterAnotherUpToTheFirstFailure)
{
    // Builds three separate chains: a to b, c to d, and e alone. Since c refuses, d is not set up
    // and the chain of e does not start, but c itself is still closed.
    probe(&probe(&source(), "a"), "b");
    Probe& refusing = probe(&source(), "c");
    refusing.refuses = true;
    probe(&refusing, "d");
    probe(&source(), "e");

    EXPECT_EQ(GraphRun(bench.graph).execute(), GraphRun::Outcome::Failed);
    // The steps are left out, because only the order of setting up and closing matters here.
    EXPECT_EQ(calls.filter(QRegularExpression("^(init|close)")).join(", "),
              "init a, init b, close a, close b, init c, close c");
}

TEST_F(GraphRunTest, TheLastStepMayHandOnARow)
{
    Probe& first = probe(&source());
    // The first step already returns 1, so row 1 arrives downstream while rows 2 and 3 are not
    // asked for.
    first.onRow = [](OneRow&) { return 1; };
    const RunResult result = bench.run(probe(&first));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.table.rows, (Rows{{1}}));
}

TEST_F(GraphRunTest, AFailureOrAStopUpstreamIsNoEndOfInput)
{
    // The probe sees no more rows and finishes as if the input had ended, yet the run must take
    // over the state of its source.
    EXPECT_EQ(bench.run(probe(&source(Ending::Failure))).state, RunningState::Failed);
    EXPECT_EQ(bench.run(probe(&source(Ending::Stop))).state, RunningState::Stopped);

    const RunResult unwired = bench.run(probe(nullptr));
    EXPECT_TRUE(unwired.failed());
    EXPECT_THAT(unwired.errors(), Has("nothing is wired to its input pin 0"));
}

TEST_F(GraphRunTest, WarnsOfAnActionThatRanAndReadNoneOfItsInputs)
{
    // The probe "b" finishes at its first step without asking for a row, so "a" is set up and
    // closed but makes no step.
    Probe& deaf = probe(&probe(&source(), "a"), "b");
    deaf.readsInput = false;
    const RunResult result = bench.run(deaf);
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.hasWarning);
    EXPECT_EQ(result.warnings(),
              "Warning: Probe #0 read nothing from its input pin 0, so Probe #0 did not run: the "
              "action does not read that pin as it is set.");
    EXPECT_EQ(calls.join(", "), "init a, init b, step b, close a, close b");

    // An action that reads one input may leave another unread for what it found in the first.
    Workbench join;
    const RunResult withoutA = join.run("<joinGIS joinColA='at' joinColB='area'/>",
                                        {Table{{"at"}, {}}, Table{{"area"}, {{"POINT(1 1)"}}}});
    EXPECT_TRUE(withoutA.succeeded()) << withoutA.all();
    EXPECT_EQ(withoutA.warnings(), "");
}

TEST_F(GraphRunTest, AStepThatThrowsFailsTheRunAndItsRowStays)
{
    Probe& throwing = probe(&source());
    // The exception must not leave the run. It becomes an error message, and the row that was
    // ready when it was thrown is not handed on.
    throwing.onRow = [](OneRow&) -> int { throw std::bad_alloc(); };
    const RunResult result = bench.run(throwing);
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), Has("out of memory"));
    EXPECT_TRUE(result.table.rows.empty());
}

TEST_F(GraphRunTest, ChangingColumnsFailsOnlyWhenTheyAreConsumed)
{
    Probe& changing = probe(&source());
    changing.onRow = [](OneRow& row) {
        // The column is renamed with each row, to "n1", "n2" and "n3".
        row.setColName(0, "n" + row.col(0));
        return 0;
    };
    EXPECT_TRUE(bench.run(changing).succeeded());

    // With a probe reading these rows the change matters: row 1 passes under "n1", and the next
    // row has another name, so the run fails after one row.
    const RunResult result = bench.run(probe(&changing));
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), Has("its columns changed after row 1"));
    EXPECT_EQ(result.table.rows, (Rows{{1}}));
}

TEST_F(GraphRunTest, TheProgressGoesOnWhileNoRowMovesAndSaysWhatRuns)
{
    // A step that works for a while before its row, as a sort does or a writer that makes its file at the
    // end.
    Probe& slow = probe(&source(), "slow");
    const Probe& last = probe(&slow, "last");
    slow.onRow = [&slow](OneRow& row) {
        // Row 2 takes 1.6 seconds. That is past the second after which the reports say what runs,
        // and leaves time for more than one such report.
        if (row.col(0) == "2") {
            // The phase includes the value of a secret variable, which has to be masked by the
            // time it is reported.
            slow.namePhase("sorting '" + slow.expandString("${HOST_PHASE_SECRET}") + "'");
            QThread::msleep(1600);
        }
        return 0;
    };
    // Set before the run, because the step looks the variable up while it works.
    qputenv("HOST_PHASE_SECRET", "hidden");

    std::mutex mutex;
    std::vector<Progress> reports;
    GraphRun run(bench.graph);
    run.onProgress([&](const Progress& progress) {
        // The reports may come from another thread than the one that runs the test, so both sides
        // take the lock.
        const std::lock_guard lock(mutex);
        reports.push_back(progress);
    });
    EXPECT_EQ(run.execute(const_cast<Probe&>(last)), GraphRun::Outcome::Done);

    // Reports a few times a second while the step works, and once no row has moved for a second, what runs.
    const std::lock_guard lock(mutex);
    std::vector<qint64> whileStill;
    for (const Progress& progress : reports) {
        EXPECT_EQ(progress.action, last.label());
        // Rows 1 and 3 pass at once, so the reports fall into the wait on row 2, and all have the
        // same count.
        EXPECT_EQ(progress.rowCount, 2u);
        // A report names the running action and its phase only when rows have stopped moving,
        // which are the ones to look at here.
        if (!progress.rowsMove) {
            EXPECT_EQ(progress.running, slow.label());
            EXPECT_EQ(progress.phase, "sorting '********'");
            whileStill.push_back(progress.milliseconds);
        }
    }
    ASSERT_GE(reports.size(), 5u);
    ASSERT_GE(whileStill.size(), 2u);
    // The first report of standing still comes no earlier than a second into the run, and the time
    // goes on in the later ones.
    EXPECT_GE(whileStill.front(), 1000);
    EXPECT_GT(whileStill.back(), whileStill.front());
}

TEST_F(GraphRunTest, AnEstimateThatNeverMovesIsNeverShown)
{
    // At 3 ms or more for each of the 300 rows the run takes at least 0.9 seconds, long enough for
    // several reports.
    const Input input(Table{{"n:K"}, Rows(300, Row{1})});
    Probe& guessing = probe(&bench.graph.add(std::make_unique<TableSource>(input, &bench.parameters)));
    guessing.estimate = 0.5;
    guessing.onRow = [](OneRow&) {
        QThread::msleep(3);
        return 0;
    };
    std::mutex mutex;
    std::vector<double> shown;
    GraphRun run(bench.graph);
    run.onProgress([&](const Progress& progress) {
        const std::lock_guard lock(mutex);
        shown.push_back(progress.completion);
    });
    EXPECT_EQ(run.execute(guessing), GraphRun::Outcome::Done);
    const std::lock_guard lock(mutex);
    EXPECT_GE(shown.size(), 3u);
    // An estimate that stays at 0.5 says nothing about the progress, so each report has -1, which
    // stands for no estimate.
    EXPECT_THAT(shown, testing::Each(-1));
}

TEST(Progress, ShowsRowsTimeAndRateAndAFractionOnlyWhileItMoves)
{
    // 120000 rows in 12000 ms make 10000 rows a second, and 0.4 is shown as 40%.
    EXPECT_EQ((Progress{"readSQLite #1", 120000, 12000, 0.4}.text()),
              "readSQLite #1: 120000 rows, 0:12, 10000 rows/s (40%)");
    // 3723500 ms are 1 hour, 2 minutes and 3 seconds. Seven rows in that time round to 0 rows a
    // second.
    EXPECT_EQ((Progress{"a #2", 7, 3723500, -1}.text()), "a #2: 7 rows, 1:02:03, 0 rows/s");
    // With no time passed there is no rate to divide out, so it is left out.
    EXPECT_EQ((Progress{"a #2", 0, 0, -1}.text()), "a #2: 0 rows, 0:00");

    // While no row moves, what runs in the place of a rate that would only fall.
    EXPECT_EQ((Progress{"b #2", 918456, 14400, -1, false}.text()), "b #2: 918456 rows, 0:14");
    EXPECT_EQ((Progress{"b #2", 918456, 14400, 0.5, false, "", "writing 't.gpkg'"}.text()),
              "b #2: 918456 rows, 0:14, writing 't.gpkg' (50%)");
    EXPECT_EQ((Progress{"b #2", 0, 5000, -1, false, "a #1"}.text()), "b #2: 0 rows, 0:05, in a #1");
    EXPECT_EQ((Progress{"b #2", 0, 5000, -1, false, "a #1", "reading 'x.shp'"}.text()),
              "b #2: 0 rows, 0:05, in a #1: reading 'x.shp'");

    // An estimate made once, then one that moves and stops again.
    MovingCompletion completion;
    // The two equal samples of 0.1 are no movement and give -1. The changes to 0.2 and 0.3 are
    // shown, the last of them at 5400 ms. At 7300 ms, 1900 ms later, 0.3 still stands, and at 7400
    // ms, after 2000 ms without a change, it is withdrawn. A negative estimate gives -1 as well.
    const std::pair<double, qint64> samples[] = {{0.1, 200},  {0.1, 5000}, {0.2, 5200}, {0.3, 5400},
                                                 {0.3, 7300}, {0.3, 7400}, {-1, 7600}};
    QString shown;
    for (const auto& [estimate, milliseconds] : samples)
        shown += QString::number(completion.shown(estimate, milliseconds)) + ' ';
    EXPECT_EQ(shown, "-1 -1 0.2 0.3 0.3 -1 -1 ");
}

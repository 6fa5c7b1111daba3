// A stop ends a user's script that never returns, and the run ends as stopped, not as done.

#include "support/Answers.h"
#include "support/Programs.h"
#include "support/Workbench.h"
#include "window/EditWindow.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

#include <csignal>
#include <tuple>

namespace {

/// Tells the test that the script has begun to loop.
const QString endless = "print('looping'); for (;;) {}";

const QString links =
    "<ODBCLinks><Link name='db' connectionString='Driver={SQLite3};Database=t.db;'/></ODBCLinks>"
    "<OleDBLinks><Link name='db' connectionString='Provider=MSDASQL;Driver={SQLite3};"
    "Database=t.db;'/></OleDBLinks>";

QString script(const QString& body)
{
    return "<javascript>function getSQL(i) { " + body + " }</javascript>";
}

} // namespace

TEST(StoppedScripts, ASignalEndsAScriptThatNeverReturnsAndTheRunIsStopped)
{
    const QString firstQueryThenLoop = script("if (i == 0) return 'select 1 AS a'; " + endless);
    const std::tuple<const char*, QString, QString> graphs[] = {
        {"getSQL of readSQLite",
         "<readSQLite id='1' fileName=':memory:' mode='1' nMaxRunJS='0'>" + firstQueryThenLoop +
             "</readSQLite>",
         {}},
        {"getSQL of readODBC",
         "<readODBC id='1' odbcname='db' mode='1'>" + script(endless) + "</readODBC>",
         {}},
        {"the body of readOleDB2's script",
         "<readOleDB2 id='1' oledbName='db' job='2'><javascript>" + endless +
             " function getSQL(i) { return ''; }</javascript></readOleDB2>",
         {}},
        {"run of CreateTable",
         "<readSQLite id='1' fileName=':memory:'><sql>select 1 AS a</sql></readSQLite>"
         "<CreateTable id='2' odbcName='db' tableName='t' opMode='5'><JavaScript>function run() { " +
             endless + " }</JavaScript></CreateTable>",
         "<Wire from='1' to='2'/>"},
    };
    Workbench bench;
    int signal = SIGINT;
    for (const auto& [name, actions, wires] : graphs) {
        SCOPED_TRACE(name);
        bench.writeFile("graph.xml", ("<Graph version='3.78'>" + links + "<Actions>" + actions +
                                      "</Actions>" + wires + "</Graph>")
                                         .toUtf8());
        QProcess host;
        host.setReadChannel(QProcess::StandardError);
        host.start(hostProgram(), {"run", bench.path("graph.xml")});
        QByteArray log;
        while (!log.contains("looping")) {
            ASSERT_TRUE(host.waitForReadyRead()) << log.toStdString();
            log += host.readAll();
        }
        QElapsedTimer sinceStop;
        sinceStop.start();
        kill(pid_t(host.processId()), signal);
        signal = signal == SIGINT ? SIGTERM : SIGINT;
        ASSERT_TRUE(host.waitForFinished(10000)) << "the script goes on after the stop";
        EXPECT_LT(sinceStop.elapsed(), 2000);
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 1);
        EXPECT_THAT(log + host.readAll(), Has("the run was stopped"));
    }
}

TEST(StoppedScripts, TheWindowsStopEndsAScriptThatNeverReturns)
{
    Workbench bench;
    bench.add("<readSQLite id='1' fileName=':memory:' mode='1'>" + script(endless) + "</readSQLite>");
    EditWindow window{bench.graph, bench.path("graph.xml")};
    WidgetDriver user{window};
    user.click("pbRun");
    QTest::qWait(300);
    ASSERT_TRUE(bench.parameters.isRunning()) << "the script has not been reached";
    user.click("pbStop");
    EXPECT_TRUE(eventually([&] { return window.statusBar()->currentMessage().contains("stopped"); }));
}

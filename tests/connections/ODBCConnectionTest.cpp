#include "connections/ODBCConnection.h"
#include "support/Databases.h"

#include <QComboBox>

using testing::ElementsAre;
using testing::Not;

namespace {

ConnectionLink& addLink(Workbench& bench, const QString& name, const QString& connectionString = {})
{
    ConnectionLink link;
    link.name = name;
    link.connectionString = connectionString;
    link.useConnectionString = !connectionString.isEmpty();
    bench.parameters.odbcLinks.links.append(link);
    return bench.parameters.odbcLinks.links.last();
}

using Connecting = DatabaseTest;

TEST_P(Connecting, KnowsTheDriverAndRollsBackWhenDropped)
{
    db.execute("create table t (n integer)");
    {
        ODBCSession session;
        ASSERT_FALSE(openODBCConnection("db", &bench.parameters, session)) << bench.logged.all();
        using enum OdbcDriver::Kind;
        EXPECT_EQ(session.connection.driver().kind,
                  (std::array{PostgreSQL, MariaDB, SQLite}[int(db.engine)]));
        ASSERT_EQ(session.connection.setAutoCommit(false), SQL_SUCCESS);
        ASSERT_EQ(session.statement.execute("insert into t values (1)"), SQL_SUCCESS);
    }
    db.execute("insert into t values (2)");
    EXPECT_EQ(db.query("select n from t"), (Table{{"n"}, {{"2"}}}));
}

ON_EVERY_ENGINE(Connecting);

TEST(ODBCConnection, NamedSourceGetsItsPasswordOnlyWhenTheLinkSendsIt)
{
    TestDatabase db(Engine::MariaDB);
    Workbench bench;
    db.execute("create user " + db.name + "@localhost identified by 'sesame'");
    bench.writeFile("odbc.ini",
                    "[named]\nDriver=MariaDB Unicode\nSocket=" + qgetenv("TEST_MARIADB_DIR") + "/socket\n");
    qputenv("ODBCINI", bench.path("odbc.ini").toUtf8());
    bench.parameters.variables = {{"source", "named"}, {"who", db.name}, {"secret", "sesame"}};
    ConnectionLink& link = addLink(bench, "db");
    link.dsn = "${source}";
    link.user = "${who}";
    link.password = "${secret}";

    ODBCSession session;
    EXPECT_TRUE(openODBCConnection("db", &bench.parameters, session));
    EXPECT_THAT(bench.logged.warnings(), Has("ODBC Error 'ConnectionNamed':State:28000"));
    link.sendPassword = true;
    EXPECT_FALSE(openODBCConnection("db", &bench.parameters, session)) << bench.logged.all();
    qunsetenv("ODBCINI");
}

TEST(ODBCConnection, RetriesAndNeverLogsThePassword)
{
    Workbench bench;
    addLink(bench, "db", "Driver=Nothing Pwd=sesame"); // the driver manager quotes it all as a file's name
    bench.parameters.odbcLinks.attempts = 2;
    bench.parameters.odbcLinks.secondsBetweenAttempts = 0;
    ODBCSession session;
    EXPECT_TRUE(openODBCConnection("db", &bench.parameters, session));
    EXPECT_FALSE(session.connection);

    const auto refusal = testing::AllOf(Has("'ConnectionDriver':"), Has("Pwd=********"), Not(Has("sesame")));
    const char* sleeping = "ODBC Connection Failed: Sleeping for 0 seconds...";
    EXPECT_THAT(bench.logged.at(LogWarning),
                ElementsAre(refusal, sleeping, "ODBC: Retrying connection (#attempts left:1)...", refusal,
                            sleeping, "ODBC: Retrying connection (#attempts left:0)...", refusal));

    // The message tells what to look at.
    EXPECT_TRUE(openODBCConnection("other", &bench.parameters, session));
    EXPECT_TRUE(openODBCConnection("", &bench.parameters, session));
    bench.parameters.odbcLinks.links.clear();
    EXPECT_TRUE(openODBCConnection("", &bench.parameters, session));
    EXPECT_THAT(bench.logged.at(LogError),
                ElementsAre("ERROR ODBC: ODBC link 'other' is undefined. The graph's ODBC links: 'db'.",
                            "ERROR ODBC: ODBC link '' is undefined. The setting that names it is empty. The "
                            "graph's ODBC links: 'db'.",
                            "ERROR ODBC: ODBC link '' is undefined. The setting that names it is empty. The "
                            "graph has no ODBC link."));
}

TEST(ODBCConnection, DriverMessagesHideEveryPasswordButOnlyWhereItStands)
{
    Workbench bench;
    addLink(bench, "db", "Driver=Nothing DBPWD=sesame");
    ConnectionLink& named = addLink(bench, "named");
    named.dsn = "nowhere";
    named.password = "x";
    named.sendPassword = true;
    ODBCSession session;
    EXPECT_TRUE(openODBCConnection("db", &bench.parameters, session));
    EXPECT_TRUE(openODBCConnection("named", &bench.parameters, session));
    EXPECT_THAT(bench.logged.at(LogWarning),
                ElementsAre(testing::AllOf(Has("DBPWD=********"), Not(Has("sesame"))),
                            testing::AllOf(Has("[unixODBC]"), Not(Has("*")))));
}

TEST(ODBCConnection, StopEndsTheWaitForARetry)
{
    Workbench bench;
    addLink(bench, "db", "Driver=Nothing");
    bench.parameters.odbcLinks.attempts = 1;
    bench.parameters.odbcLinks.secondsBetweenAttempts = 1000;
    bench.parameters.runningState = RunningState::Stopped;
    ODBCSession session;
    EXPECT_TRUE(openODBCConnection("db", &bench.parameters, session));
    EXPECT_THAT(bench.logged.all(), Not(Has("Retrying")));
}

TEST(ODBCDiagnostics, SummarisesNativeCodes)
{
    Workbench bench;
    for (auto [first, second, summary] :
         {std::array{0, -5, -5}, {-5, 0, 0}, {-5, 7, 7}, {7, 3, 7}, {7, -5, 7}})
        EXPECT_EQ(displayODBCError("X", {{"HY000", first, ""}, {"HY000", second, ""}}), summary);
}

TEST(ODBCDiagnostics, GathersLinesIntoMessages)
{
    Workbench bench;
    const QString longText(500, 'x');
    displayODBCError("None", {});
    displayODBCError("Exec",
                     {{"01000", 0, "a %1"}, {"42000", -2, "b"}, {"HY000", 255, longText}, {"01004", 0, "c"}});
    EXPECT_THAT(
        bench.logged.at(LogWarning),
        ElementsAre("ODBC Warning 'None':",
                    "ODBC Error 'Exec':State:01000, Native Error Code:0, Error Text: a %1\n"
                    "State:42000, Native Error Code:FFFFFFFE, Error Text: b",
                    "ODBC Error 'Exec': continued:State:HY000, Native Error Code:FF, Error Text: " + longText,
                    "ODBC Error 'Exec': continued:State:01004, Native Error Code:0, Error Text: c"));
}

TEST(ODBCLinkCombo, ListsTheLinksAndSelectsTheNamedOne)
{
    Workbench bench;
    QComboBox combo;
    combo.addItem("stale");
    EXPECT_TRUE(fillODBCLinkCombo(&combo, "b", &bench.parameters));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_FALSE(combo.isEnabled());

    addLink(bench, "a");
    addLink(bench, "b");
    EXPECT_FALSE(fillODBCLinkCombo(&combo, "b", &bench.parameters));
    EXPECT_TRUE(combo.isEnabled());
    EXPECT_EQ(combo.currentText(), "b");
    EXPECT_TRUE(fillODBCLinkCombo(&combo, "c", &bench.parameters));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), -1);
}

} // namespace

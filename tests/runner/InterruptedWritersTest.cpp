// Whatever ends a writer in mid-run, what it has committed is there, nothing else is, and the host says so.

#include "support/Assertions.h"
#include "support/Databases.h"
#include "support/Programs.h"

#include <csignal>

namespace {

constexpr int commitInterval = 100;

/// Rows of a value of `%1` hexadecimal digits, endless unless `%2` is a LIMIT clause.
const char* const endlessRows =
    "<readSQLite id='1' fileName=':memory:'><sql>WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
    "SELECT i AS id, hex(randomblob(%1 / 2)) AS v, '1 2' AS Geometry FROM n %2</sql></readSQLite>";

/// The upsert writers, ODBC first, into a table with the columns id and v.
QStringList upsertWriters(const QString& table, int id = 2)
{
    const QString rest =
        QString("id='%1' rowSetBufferSize='50' commitInterval='%2'").arg(id).arg(commitInterval);
    const QString content =
        "<table>" + table + "</table><updateCols><item>id</item><item>v</item></updateCols>";
    return {"<upsertODBC odbcname='db' " + rest + ">" + content + "</upsertODBC>",
            "<upsertOleDB oledbName='db' " + rest + ">" + content + "</upsertOleDB>"};
}

/// A graph of the rows and the actions after them, which bear the ids 2, 3 and so on, one feeding the next.
QString chainGraph(const Workbench& bench, const TestDatabase& db, const QStringList& actions,
                   const QString& rows)
{
    const QString link = "<Link name='db' connectionString='" + db.connectionString() + "'/>";
    QString wires;
    for (int id = 1; id <= actions.size(); ++id)
        wires += QString("<Wire from='%1' to='%2'/>").arg(id).arg(id + 1);
    bench.writeFile("graph.xml",
                    ("<Graph><ODBCLinks>" + link + "</ODBCLinks><OleDBLinks>" + link +
                     "</OleDBLinks><Actions>" + rows + actions.join("") + "</Actions>" + wires + "</Graph>")
                        .toUtf8());
    return bench.path("graph.xml");
}

/// The table must hold the first rows, each once, and it is emptied. Returns their number.
int takeRowCount(TestDatabase& db, const QString& table = "t")
{
    const Row found = db.query("SELECT count(*), count(DISTINCT id), max(id) FROM " + table).rows[0];
    const auto number = [](const Value& value) {
        return value.isMissing() ? 0 : value.content.index() == 1 ? value.number() : value.text().toDouble();
    };
    db.execute("DELETE FROM " + table);
    EXPECT_TRUE(number(found[0]) == number(found[1]) && number(found[0]) == number(found[2]));
    return int(number(found[0]));
}

struct InterruptedWriters : DatabaseTest {
    InterruptedWriters()
    {
        db.execute("CREATE TABLE t(id FLOAT, v VARCHAR(200))");
        writers = upsertWriters("t");
        if (db.engine == Engine::SQLite)
            writers << "<writeSQLite fileName='" + db.name +
                           "' table='t' dataBaseMode='1' tableMode='4' id='2' " +
                           QString("commitInterval='%1'").arg(commitInterval) +
                           " writeAll='0'><updateCols><item>id</item><item>v</item></updateCols>"
                           "</writeSQLite>";
    }

    QString graphFile(const QString& writer, const QString& limit = {})
    {
        return chainGraph(bench, db, {writer}, QString(endlessRows).arg("200", limit));
    }

    /// Sends the signal once some transactions' worth of rows have left the writer.
    void interrupt(const QString& writer, int signal)
    {
        const ProgramResult result = interruptHost(graphFile(writer), "2", 3 * commitInterval, signal);
        EXPECT_EQ(result.exitCode, signal == SIGKILL ? -1 : 1) << result.err;
    }

    int takeRowCount() { return ::takeRowCount(db); }

    QStringList writers;
};

using InterruptedFileWriters = InterruptedWriters;

} // namespace

TEST_P(InterruptedWriters, ASignalLeavesTheFirstRowsAndAKillOnlyWholeTransactions)
{
    for (const QString& writer : writers) {
        SCOPED_TRACE(writer);
        interrupt(writer, SIGINT);
        EXPECT_GE(takeRowCount(), 2 * commitInterval);
        interrupt(writer, SIGKILL);
        const int rows = takeRowCount();
        EXPECT_TRUE(rows >= 2 * commitInterval && rows % commitInterval == 0) << rows;
    }
}
ON_EVERY_ENGINE(InterruptedWriters);

TEST_P(InterruptedFileWriters, AFullDiskFailsTheRunAndLeavesWholeTransactions)
{
    for (const QString& writer : writers) {
        SCOPED_TRACE(writer);
        const ProgramResult result = runHostOnFullDisk({"run", graphFile(writer, "LIMIT 2000")}, 100);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const int rows = takeRowCount();
        EXPECT_TRUE(rows > 0 && rows % commitInterval == 0) << rows;
    }
}

TEST_P(InterruptedFileWriters, SaveShapeGISKeepsTheOldFileOnASignalAndFailsOnAFullDisk)
{
    for (const auto& [mode, file] : {std::pair("0", "out.shp"), {"1", "out.html"}, {"2", "out.gpkg"}}) {
        SCOPED_TRACE(file);
        const QString writer =
            QString("<saveShapeGIS id='2' geometryFormat='0' outputMode='%1' fileName='%2'/>")
                .arg(mode, file);
        bench.writeFile(file, "old");
        for (int signal : {SIGINT, SIGKILL})
            interrupt(writer, signal);
        EXPECT_EQ(bench.readFile(file), "old");
        const ProgramResult result = runHostOnFullDisk({"run", graphFile(writer, "LIMIT 20000")}, 100);
        EXPECT_EQ(result.exitCode, 1) << result.err;
    }
}
ON_ENGINES(InterruptedFileWriters, Engine::SQLite);

namespace {

/// A server whose files cannot grow past a few MB, above what its own system files take.
struct FullServerDisk : testing::TestWithParam<Engine> {
    PrivateServer server{GetParam(), GetParam() == Engine::PostgreSQL ? 4'000'000 : 16'000'000};
    TestDatabase db{server};
    Workbench bench;
};

} // namespace

TEST_P(FullServerDisk, FailsTheRunWithTheServersReasonAndKeepsOnlyRowsReportedWritten)
{
    struct Run {
        QStringList actions;
        /// Whether closing the run commits what was written since the last commit, failure or not.
        bool commitsTheRest = false;
    };
    // Each table has a file of its own, which fills up whatever the others hold.
    const QString columns = "(id FLOAT, v VARCHAR(2000))";
    db.execute("CREATE TABLE t1" + columns);
    db.execute("CREATE TABLE t2" + columns);
    const std::vector<Run> runs{
        {{upsertWriters("t1")[0]}},
        {{upsertWriters("t2")[1]}, true},
        // A table that the chain makes for itself as its first row passes.
        {{"<CreateTable id='2' odbcName='db' tableName='t3' opMode='1'><SQL>CREATE TABLE t3" + columns +
              "</SQL></CreateTable>",
          upsertWriters("t3", 3)[0]}}};
    const QString reason = GetParam() == Engine::PostgreSQL ? "could not extend file" : "is full";
    for (int i = 0; i < int(runs.size()); ++i) {
        const Run& run = runs[i];
        SCOPED_TRACE(run.actions.join(""));
        const QString graph = chainGraph(bench, db, run.actions, QString(endlessRows).arg("2000", ""));
        const ProgramResult result =
            runHost({"run", graph, "--print", QString::number(run.actions.size() + 1)});
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_THAT(result.err, Has(reason));
        const int reported = int(result.out.count(",\"OK\"\n"));
        const int rows = takeRowCount(db, QString("t%1").arg(i + 1));
        EXPECT_GT(rows, 0);
        if (run.commitsTheRest)
            EXPECT_EQ(rows, reported);
        else
            EXPECT_TRUE(rows % commitInterval == 0 && rows <= reported) << rows << " of " << reported;
    }
}
ON_ENGINES(FullServerDisk, Engine::PostgreSQL, Engine::MariaDB);

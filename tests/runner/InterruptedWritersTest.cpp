// Whatever ends a writer in mid-run, what it has committed is there, nothing else is, and the host says so.

#include "support/Databases.h"
#include "support/Programs.h"

#include <csignal>

namespace {

constexpr int commitInterval = 100;

const char* const endlessRows =
    "<readSQLite id='1' fileName=':memory:'><sql>WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
    "SELECT i AS id, hex(zeroblob(100)) AS v, '1 2' AS Geometry FROM n %1</sql></readSQLite>";

struct InterruptedWriters : DatabaseTest {
    InterruptedWriters()
    {
        db.execute("CREATE TABLE t(id FLOAT, v VARCHAR(200))");
        const QString rest = QString("id='2' commitInterval='%1'").arg(commitInterval);
        const QString content = "<table>t</table><updateCols><item>id</item><item>v</item></updateCols>";
        writers = QStringList{
            "<upsertODBC odbcname='db' rowSetBufferSize='50' " + rest + ">" + content + "</upsertODBC>",
            "<upsertOleDB oledbName='db' rowSetBufferSize='50' " + rest + ">" + content + "</upsertOleDB>"};
        if (db.engine == Engine::SQLite)
            writers << "<writeSQLite fileName='" + db.name + "' table='t' dataBaseMode='1' tableMode='4' " +
                           rest +
                           " writeAll='0'><updateCols><item>id</item><item>v</item></updateCols>"
                           "</writeSQLite>";
    }

    QString graphFile(const QString& writer, const QString& limit = {})
    {
        const QString link = "<Link name='db' connectionString='" + db.connectionString() + "'/>";
        bench.writeFile("graph.xml", ("<Graph><ODBCLinks>" + link + "</ODBCLinks><OleDBLinks>" + link +
                                      "</OleDBLinks><Actions>" + QString(endlessRows).arg(limit) + writer +
                                      "</Actions><Wire from='1' to='2'/></Graph>")
                                         .toUtf8());
        return bench.path("graph.xml");
    }

    /// Sends the signal once some transactions' worth of rows have left the writer.
    void interrupt(const QString& writer, int signal)
    {
        const ProgramResult result = interruptHost(graphFile(writer), "2", 3 * commitInterval, signal);
        EXPECT_EQ(result.exitCode, signal == SIGKILL ? -1 : 1) << result.err;
    }

    /// The table must hold the first rows, each once. Empties it.
    int takeRowCount()
    {
        const Row found = db.query("SELECT count(*), count(DISTINCT id), max(id) FROM t").rows[0];
        const auto number = [](const Value& value) {
            return value.isMissing()            ? 0
                   : value.content.index() == 1 ? value.number()
                                                : value.text().toDouble();
        };
        db.execute("DELETE FROM t");
        EXPECT_TRUE(number(found[0]) == number(found[1]) && number(found[0]) == number(found[2]));
        return int(number(found[0]));
    }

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

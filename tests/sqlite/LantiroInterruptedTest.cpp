// Whatever ends an export in mid-run, what it has committed is there, nothing else is, Lantiro's catalogue
// does not name it, and the host says that the run failed.

#include "FakeLantiro.h"

#include "support/Programs.h"

#include <csignal>
namespace {

constexpr int commitInterval = 100;

class InterruptedExport : public testing::Test, public Workbench, public FakeLantiro {
protected:
    QString graph(const QString& limit)
    {
        writeFile(
            "graph.xml",
            QString("<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>WITH RECURSIVE n(i) AS "
                    "(SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS id, hex(zeroblob(100)) AS v "
                    "FROM n %1</sql></readSQLite><ExportToLantiro id='2' table='Orders' "
                    "fileName='&lt;LantiroDataDir>/sales.sqlite' commitInterval='%2'/></Actions>"
                    "<Wire from='1' to='2'/></Graph>")
                .arg(limit)
                .arg(commitInterval)
                .toUtf8());
        return path("graph.xml");
    }

    /// The table must hold the first rows, each once.
    int rowCount() const
    {
        const QStringList found =
            SqliteFile(dataDir + "/sales.sqlite")
                .query("SELECT count(*), count(DISTINCT id), max(CAST(id AS INTEGER)) FROM Orders")
                .split('|');
        EXPECT_TRUE(found[0] == found[1] && found[0] == found[2]) << found.join('|').toStdString();
        return found[0].toInt();
    }

    /// Neither of Lantiro's databases is made while nothing is published.
    void expectNothingPublished() const
    {
        EXPECT_FALSE(QFile::exists(catalogue) || QFile::exists(statistics));
    }
};

TEST_F(InterruptedExport, ASignalLeavesTheFirstRowsAndAKillOnlyWholeTransactions)
{
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        const ProgramResult result = interruptHost(graph(""), "2", 3 * commitInterval, signal);
        EXPECT_EQ(result.exitCode, signal == SIGKILL ? -1 : 1) << result.err;
        const int rows = rowCount();
        EXPECT_TRUE(rows >= 2 * commitInterval && (signal == SIGINT || rows % commitInterval == 0)) << rows;
        expectNothingPublished();
    }
}

TEST_F(InterruptedExport, TwoSignalsLeaveTheFirstRowsAndPublishNothing)
{
    // The stop that the first begins keeps the rows written so far, as one signal does, unless the second
    // ends the process before its commit: then only whole transactions are left.
    const ProgramResult result = interruptHost(graph(""), "2", 3 * commitInterval, SIGTERM, 50);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_GE(rowCount(), 2 * commitInterval);
    expectNothingPublished();
}

TEST_F(InterruptedExport, AFullDiskFailsTheRunAndPublishesNothing)
{
    const ProgramResult result = runHostOnFullDisk({"run", graph("LIMIT 2000")}, 100);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, Has("cannot commit"));
    const int rows = rowCount();
    EXPECT_TRUE(rows > 0 && rows % commitInterval == 0) << rows;
    expectNothingPublished();
}

TEST_F(InterruptedExport, ACatalogueThatTheDiskCannotHoldIsNotLeftBehind)
{
    pluginSettings().setValue("LantiroAdminEmail", "admin@example.org");
    pluginSettings().setValue("LantiroAdminPassword", "pw");
    // The rows and the statistics fit in 16 KiB, a new catalogue does not.
    const ProgramResult full = runHostOnFullDisk({"run", graph("LIMIT 3")}, 16);
    EXPECT_EQ(full.exitCode, 0) << full.err;
    EXPECT_THAT(full.err,
                Has("in Export To Lantiro: cannot publish dataset 'SALES(orders)' inside Lantiro."));
    EXPECT_EQ(rowCount(), 3);
    EXPECT_FALSE(QFile::exists(catalogue));

    const ProgramResult next = runHost({"run", graph("LIMIT 3")});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(SqliteFile(catalogue).query("SELECT _id, _version FROM RegisteredTables ORDER BY _id"),
              "INCOME(income)|1; SALES(orders)|1");
    EXPECT_EQ(SqliteFile(catalogue).query("SELECT count(*) FROM Users"), "1");
}

} // namespace

// A file set that saveShapeGIS replaces is whole, old or new, whatever ends the process while it does so.

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>

#include <sys/inotify.h>

namespace {

const QStringList shapefile{"t.shp", "t.shx", "t.dbf", "t.prj", "t.cpg"};

struct StagedReplacement : testing::Test {
    /// A graph that saves `rows` points in `fileName` with the output mode.
    QString graph(int rows, const QString& fileName, int mode = 0) const
    {
        const QString name = QString("graph-%1-%2.xml").arg(rows).arg(fileName);
        QFile file(directory.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QString("<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>WITH RECURSIVE "
                    "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS id, i || ' 2' AS "
                    "Geometry FROM n LIMIT %1</sql></readSQLite><saveShapeGIS id='2' geometryFormat='0' "
                    "outputMode='%2' fileName='%3'/></Actions><Wire from='1' to='2'/></Graph>")
                .arg(rows)
                .arg(mode)
                .arg(fileName)
                .toUtf8());
        return file.fileName();
    }

    void writeOldSet() const
    {
        for (const QString& name : shapefile) {
            QFile file(directory.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
        }
    }

    /// "old" or "new" when the set is whole, else what the folder holds.
    QString set() const
    {
        int old = 0;
        int present = 0;
        for (const QString& name : shapefile) {
            QFile file(directory.filePath(name));
            present += file.open(QIODevice::ReadOnly);
            old += file.readAll() == "old";
        }
        if (old == shapefile.size())
            return "old";
        if (present == shapefile.size() && old == 0)
            return "new";
        return staged().join(' ') + ' ' + QDir(directory.path()).entryList(QDir::Files).join(' ');
    }

    QStringList staged() const
    {
        return QDir(directory.path()).entryList({".staged-*"}, QDir::Dirs | QDir::Hidden);
    }

    QTemporaryDir directory;
};

constexpr unsigned renames = IN_MOVED_FROM | IN_MOVED_TO;

} // namespace

TEST_F(StagedReplacement, AForcedExitOrAKillAtTheRenamesLeavesAWholeSetAndTheNextRunCleansUp)
{
    const QString writer = graph(2000, "t.shp");
    const QString noRows = graph(0, "t.shp");
    std::map<QString, int> outcomes;
    // The ten renames: the five old files leave, the five new ones come.
    for (int round = 0; round < 2; ++round) {
        for (int nth = 1; nth <= 10; ++nth) {
            for (const std::vector<int>& signalNumbers : {std::vector{SIGTERM, SIGTERM}, {SIGKILL}}) {
                const bool isKill = signalNumbers[0] == SIGKILL;
                SCOPED_TRACE(
                    QString("%1 at rename %2").arg(isKill ? "kill" : "two SIGTERMs").arg(nth).toStdString());
                writeOldSet();
                const ProgramResult result =
                    signalHostAtEvent({"run", writer}, directory.path(), renames, nth, signalNumbers);
                if (result.exitCode == 0) {
                    // On a loaded machine the signals may come after the run has ended.
                    EXPECT_EQ(set(), "new");
                } else if (isKill) {
                    EXPECT_EQ(result.exitCode, -1) << result.err.toStdString();
                } else {
                    // The forced exit waits for the renames that have begun.
                    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
                    EXPECT_TRUE(set() == "old" || set() == "new") << set().toStdString();
                }
                // The next run on the same target makes the set whole and removes what the ended one left.
                const ProgramResult next = runHost({"run", noRows});
                EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
                ++outcomes[set()];
                EXPECT_EQ(staged(), QStringList());
            }
        }
    }
    for (const auto& [outcome, count] : outcomes)
        EXPECT_TRUE(outcome == "old" || outcome == "new") << outcome.toStdString() << ": " << count;
}

TEST_F(StagedReplacement, ASignalAfterTheRunLeavesTheExitStatusToTheRun)
{
    const QString writer = graph(10, "t.shp");
    // The staged folder goes just before the run ends; the signals come then, and later, as it closes down.
    for (int delay = 0; delay < 40000; delay += 1000) {
        const ProgramResult result =
            signalHostAtEvent({"run", writer}, directory.path(), IN_DELETE, 1, {SIGTERM, SIGTERM}, delay);
        EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1)
            << delay << " µs: " << result.exitCode << result.err.toStdString();
    }
}

TEST_F(StagedReplacement, AStopDuringTheCopyIntoAnOldGeoPackageIsKeptOrTheNewContentIsReported)
{
    const QString writer = graph(100000, "t.gpkg", 2);
    const QString path = directory.filePath("t.gpkg");
    const auto hasTable = [&](const char* table) {
        sqlite3* database = nullptr;
        sqlite3_open_v2(QFile::encodeName(path), &database, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT count(*) FROM sqlite_master WHERE name = ?", -1, &statement,
                           nullptr);
        sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return found;
    };
    int kept = 0;
    for (int i = 0; i < 6; ++i) {
        QFile::remove(path);
        sqlite3* database = nullptr;
        sqlite3_open(QFile::encodeName(path), &database);
        sqlite3_exec(database, "CREATE TABLE old(x); INSERT INTO old VALUES(1)", nullptr, nullptr, nullptr);
        sqlite3_close(database);
        // The copy begins with the old file's journal.
        const ProgramResult result =
            signalHostAtEvent({"run", writer}, directory.path(), IN_CREATE, 2, {SIGTERM}, i * 2000);
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        const bool isNew = hasTable("tmp_poly");
        EXPECT_NE(isNew, hasTable("old"));
        EXPECT_EQ(isNew, result.err.contains("had replaced the old")) << result.err.toStdString();
        kept += !isNew;
    }
    EXPECT_GT(kept, 0);
}

// A file set that saveShapeGIS replaces is whole, old or new, whatever ends the process while it does so.

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

/// What a run without rows says besides that it wrote nothing.
QString withoutNoRowsWarning(const QString& err)
{
    QStringList kept;
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts))
        if (!line.contains("no row came in, and so nothing was written"))
            kept << line;
    return kept.join('\n');
}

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
                    // The forced exit waits for the renames that have begun, says what they did, and leaves
                    // no folder behind.
                    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
                    EXPECT_TRUE(set() == "old" || set() == "new") << set().toStdString();
                    EXPECT_EQ(result.err.contains("replaced the old"), set() == "new")
                        << result.err.toStdString();
                    EXPECT_EQ(staged(), QStringList());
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
    int toldReplaced = 0;
    // At first the copy is under way; later the new content is in, and the run closes down or has ended.
    for (int i = 0; i < 14; ++i) {
        QFile::remove(path);
        sqlite3* database = nullptr;
        sqlite3_open(QFile::encodeName(path), &database);
        sqlite3_exec(database, "CREATE TABLE old(x); INSERT INTO old VALUES(1)", nullptr, nullptr, nullptr);
        sqlite3_close(database);
        // The copy begins with the old file's journal.
        const ProgramResult result = signalHostAtEvent({"run", writer}, directory.path(), IN_CREATE, 2,
                                                       {SIGTERM}, i < 6 ? i * 400 : (i - 5) * 5000);
        const bool isNew = hasTable("tmp_poly");
        EXPECT_NE(isNew, hasTable("old"));
        if (result.exitCode == 0) {
            EXPECT_TRUE(isNew);
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
            EXPECT_EQ(isNew, result.err.contains("had replaced the old")) << result.err.toStdString();
            toldReplaced += isNew;
        }
        kept += !isNew;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(toldReplaced, 0);
}

/// The number of records that a shapefile's parts say they hold, as "shp shx dbf".
QString recordCounts(const QDir& folder)
{
    QFile dbf(folder.filePath("t.dbf"));
    quint32 records = 0;
    if (dbf.open(QIODevice::ReadOnly) && dbf.seek(4))
        dbf.read(reinterpret_cast<char*>(&records), 4);
    return QString("%1 %2 %3")
        .arg((QFileInfo(folder.filePath("t.shp")).size() - 100) / 28)
        .arg((QFileInfo(folder.filePath("t.shx")).size() - 100) / 8)
        .arg(records);
}

TEST_F(StagedReplacement, RunsThatReplaceOneSetTakeTurns)
{
    // Three runs with their new sets written wait for the folder, which the test holds locked; then all go.
    const int folder = open(QFile::encodeName(directory.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    std::vector<std::unique_ptr<QProcess>> hosts;
    for (int rows : {2000, 2001, 2002}) {
        hosts.push_back(std::make_unique<QProcess>());
        hosts.back()->start(hostProgram(), {"run", graph(rows, "t.shp")});
    }
    QElapsedTimer clock;
    clock.start();
    QStringList written;
    while (written.size() < 3 && clock.elapsed() < 60000) {
        written.clear();
        for (const QString& name : staged())
            if (const QString counts = recordCounts(QDir(directory.filePath(name + "/new")));
                counts.section(' ', 2) != "0" && counts.section(' ', 2) == counts.section(' ', 0, 0))
                written << counts;
        QThread::msleep(5);
    }
    EXPECT_EQ(written.size(), 3) << written.join(", ").toStdString();
    flock(folder, LOCK_UN);
    close(folder);
    for (const auto& host : hosts) {
        ASSERT_TRUE(host->waitForFinished(60000));
        EXPECT_EQ(host->exitCode(), 0) << host->readAllStandardError().toStdString();
        EXPECT_EQ(host->readAllStandardError(), "");
    }
    // The set is that of one run, whole.
    const QString counts = recordCounts(QDir(directory.path()));
    EXPECT_TRUE(counts == "2000 2000 2000" || counts == "2001 2001 2001" || counts == "2002 2002 2002")
        << counts.toStdString();
    EXPECT_EQ(staged(), QStringList());
}

TEST_F(StagedReplacement, APageNamedByALinkBesideItIsMadeWholeAfterAKillAtEitherRename)
{
    // The page is written where the link leads, and its staged folder with it: here, in the link's own
    // folder.
    const QString writer = graph(10, "out.html", 1);
    const QString noRows = graph(0, "out.html", 1);
    const QString page = directory.filePath("real.html");
    ASSERT_TRUE(QFile::link("real.html", directory.filePath("out.html")));
    const auto read = [&] {
        QFile file(page);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    for (int nth = 1; nth <= 2; ++nth) {
        SCOPED_TRACE(nth);
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
        file.close();
        const ProgramResult killed =
            signalHostAtEvent({"run", writer}, directory.path(), renames, nth, {SIGKILL});
        EXPECT_EQ(killed.exitCode, -1) << killed.err.toStdString();
        const ProgramResult next = runHost({"run", noRows});
        EXPECT_EQ(next.exitCode, 0);
        EXPECT_EQ(withoutNoRowsWarning(next.err), "");
        EXPECT_TRUE(QFileInfo(directory.filePath("out.html")).isSymLink());
        const QByteArray content = read();
        EXPECT_TRUE(content == "old" || content.startsWith("<html>")) << content.toStdString();
        EXPECT_EQ(staged(), QStringList());
    }
}

TEST_F(StagedReplacement, ARecoveryEndedAtOneOfItsRenamesIsWholeAfterAForcedExitOrIsLeftToTheNextRun)
{
    const QString writer = graph(2000, "t.shp");
    const QString noRows = graph(0, "t.shp");
    std::map<QString, int> outcomes;
    int signalled = 0;
    int forcedExits = 0;
    // A writer killed after some of its ten renames leaves a set to be brought back, in as many renames.
    for (int nth = 2; nth <= 9; ++nth) {
        for (int again = 1; again <= 4; ++again) {
            for (const std::vector<int>& signalNumbers : {std::vector{SIGTERM, SIGTERM}, {SIGKILL}}) {
                SCOPED_TRACE(QString("writer killed at rename %1, recovery signalled (%2) at rename %3")
                                 .arg(nth)
                                 .arg(signalNumbers[0])
                                 .arg(again)
                                 .toStdString());
                writeOldSet();
                signalHostAtEvent({"run", writer}, directory.path(), renames, nth, {SIGKILL});
                const ProgramResult recovering =
                    signalHostAtEvent({"run", noRows}, directory.path(), renames, again, signalNumbers);
                signalled += recovering.exitCode != 0;
                if (recovering.exitCode > 0) {
                    // Stopped, it has brought the old set back; a forced exit waits for that.
                    EXPECT_EQ(recovering.exitCode, 1);
                    EXPECT_EQ(set(), "old");
                    EXPECT_EQ(staged(), QStringList());
                    forcedExits += recovering.err.contains("without waiting");
                }
                const ProgramResult next = runHost({"run", noRows});
                EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
                EXPECT_EQ(withoutNoRowsWarning(next.err), "");
                ++outcomes[set()];
                EXPECT_EQ(staged(), QStringList());
            }
        }
    }
    for (const auto& [outcome, count] : outcomes)
        EXPECT_TRUE(outcome == "old" || outcome == "new") << outcome.toStdString() << ": " << count;
    // Most recoveries have as many renames as the signal waits for.
    EXPECT_GT(signalled, 32) << signalled;
    // Two signals close together may arrive as one, on a busy machine always: how many forced exits there
    // were is told, not required.
    RecordProperty("forcedExits", forcedExits);
}

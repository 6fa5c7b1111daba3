#include "SqliteTest.h"

#include "support/Programs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace {

// Two or three runs of writeSQLite, in processes of their own, write one file at overlapping times, with
// settings drawn at random. QUORVELA_OVERLAP_ROUNDS and QUORVELA_OVERLAP_SEED (a number, or "random") run
// more rounds by hand; each round that breaks the rule prints its seed, its settings and the logs.

struct Plan {
    int dataBaseMode;
    int tableMode;
    int lockingMode;
    int commitInterval;
    int rows;
    int delay; ///< milliseconds after the round's start
    QString table;

    bool replacesTable() const { return tableMode == 0 || tableMode == 1 || tableMode == 5; }
    /// Whether what it empties may hold the rows of `other`.
    bool mayEmpty(const Plan& other) const
    {
        return dataBaseMode == 0 || (replacesTable() && table == other.table);
    }
    QString describe() const
    {
        return QString("dataBaseMode %1 tableMode %2 lockingMode %3 commitInterval %4, %5 rows of table %6 "
                       "after %7 ms")
            .arg(dataBaseMode)
            .arg(tableMode)
            .arg(lockingMode)
            .arg(commitInterval)
            .arg(rows)
            .arg(table)
            .arg(delay);
    }
};

struct Outcome {
    std::unique_ptr<QProcess> process;
    qint64 started = -1;
    qint64 ended = -1;
    int exitCode = -1;
    QString log;
    qint64 rowsAtEnd = 0;
};

/// The messages with which a run may fail here; any other is a fault.
const QStringList expectedFailures = {
    "Error: another run has emptied sqlite database",
    "was removed or replaced by another run while this run was writing it",
    "creates no table 't' in it",
    "creates no table 'u' in it",
    "no such table",
};

class OverlappingRuns : public testing::Test, public SqliteBench {
protected:
    std::mt19937 random;
    /// How the runs ended: "exit 0", or the message with which they failed.
    std::map<QString, int> endings;
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    template<class T>
    T pickOf(std::initializer_list<T> values)
    {
        return *(values.begin() + pick(0, int(values.size()) - 1));
    }

    /// The first run writes in many transactions, between which the others begin.
    Plan plan(bool first)
    {
        // Mostly runs that replace the file or the table of a run that adds to it.
        Plan p;
        const bool replaces = pick(0, 2) < (first ? 1 : 2);
        const bool replacesFile = replaces && pick(0, 2) == 0;
        p.dataBaseMode = replacesFile ? 0 : 1;
        p.tableMode = replacesFile ? pickOf({0, 2, 2, 4, 5})
                      : replaces   ? pickOf({0, 1, 5})
                                   : pickOf({2, 3, 4});
        p.lockingMode = pickOf({0, 1, 2, 3});
        p.commitInterval = first ? pickOf({7, 100, 1000}) : pickOf({1, 7, 100, 1000, 100000});
        // Each commit waits for the disk: a few hundred of them at most. Without transactions, each row is
        // one.
        const int rowsPerCommit = p.lockingMode == 3 ? 1 : p.commitInterval;
        p.rows = std::min(first ? 150000 : pickOf({300, 3000, 30000}),
                          rowsPerCommit * pick(first ? 100 : 20, 300));
        p.delay = first ? 0 : pick(20, 500);
        p.table = pick(0, 4) == 0 ? "u" : "t";
        return p;
    }

    void writeGraph(int run, const Plan& p, const QString& file)
    {
        writeFile(
            QString("r%1.xml").arg(run),
            QString("<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>WITH RECURSIVE n(i) AS "
                    "(SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %1) SELECT 'r%2' AS run, i FROM n"
                    "</sql></readSQLite><writeSQLite id='2' fileName='%3' table='%4' dataBaseMode='%5' "
                    "tableMode='%6' lockingMode='%7' commitInterval='%8' timeOut='60000'/></Actions>"
                    "<Wire from='1' to='2'/></Graph>")
                .arg(p.rows)
                .arg(run)
                .arg(file, p.table)
                .arg(p.dataBaseMode)
                .arg(p.tableMode)
                .arg(p.lockingMode)
                .arg(p.commitInterval)
                .toUtf8());
    }

    /// The rows of the run in the table of the file of that name, waiting for the writers; 0 without the
    /// table, -1 when it cannot be read.
    qint64 rowsOf(const QString& file, const QString& table, int run) const
    {
        SqliteDatabase database;
        if (openSqlite(database, path(file), SQLITE_OPEN_READONLY) != SQLITE_OK)
            return -1;
        sqlite3_busy_timeout(database.get(), 60000);
        SqliteStatement query;
        const int code = prepareSqlite(
            query, database.get(), QString("SELECT count(*) FROM %1 WHERE run = 'r%2'").arg(table).arg(run));
        // A run that replaces the file may drop the table between the query's compiling and its step, which
        // compiles it again.
        if (code != SQLITE_OK || sqlite3_step(query.get()) != SQLITE_ROW)
            return QString(sqlite3_errmsg(database.get())).startsWith("no such table") ? 0 : -1;
        return sqlite3_column_int64(query.get(), 0);
    }

    QString integrityOf(const QString& file) const
    {
        try {
            return SqliteFile(path(file)).query("PRAGMA integrity_check");
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    /// The faults of one round, empty when it kept the rule: every run that exits 0 finds all of its rows in
    /// the file at its end, and still at the end of the round unless a run that empties them ended after it;
    /// no row of a run that failed stands in the file at the end.
    QString round(int number)
    {
        for (const QString& name :
             QDir(path(".")).entryList({"a.db*", "link.db"}, QDir::Files | QDir::System))
            QFile::remove(path(name));
        const bool isWal = pick(0, 1);
        const bool throughLink = pick(0, 3) == 0;
        const QString file = throughLink ? "link.db" : "a.db";
        std::vector<Plan> plans;
        for (int run = 0, runs = pick(2, 3); run < runs; ++run)
            plans.push_back(plan(run == 0));
        execute(QString("PRAGMA journal_mode = %1; CREATE TABLE t(run TEXT, i INT); CREATE TABLE u(run TEXT, "
                        "i INT); INSERT INTO t VALUES ('old', 1); INSERT INTO u VALUES ('old', 1)")
                    .arg(isWal ? "WAL" : "DELETE"));
        if (throughLink)
            QFile::link("a.db", path("link.db"));
        for (size_t run = 0; run < plans.size(); ++run)
            writeGraph(int(run), plans[run], file);

        std::vector<Outcome> outcomes(plans.size());
        QElapsedTimer clock;
        clock.start();
        for (size_t done = 0; done < plans.size();) {
            for (size_t run = 0; run < plans.size(); ++run) {
                Outcome& outcome = outcomes[run];
                if (!outcome.process && clock.elapsed() >= plans[run].delay) {
                    outcome.process = std::make_unique<QProcess>();
                    outcome.started = clock.elapsed();
                    outcome.process->start(hostProgram(), {"run", path(QString("r%1.xml").arg(run))});
                } else if (outcome.process && outcome.ended < 0 && outcome.process->waitForFinished(1)) {
                    outcome.ended = clock.elapsed();
                    outcome.exitCode = outcome.process->exitCode();
                    outcome.log = outcome.process->readAllStandardError();
                    outcome.rowsAtEnd = rowsOf(file, plans[run].table, int(run));
                    ++done;
                }
            }
        }

        QStringList faults;
        for (size_t run = 0; run < plans.size(); ++run) {
            const Plan& p = plans[run];
            const Outcome& outcome = outcomes[run];
            const qint64 atEnd = outcome.rowsAtEnd;
            const qint64 left = rowsOf(file, p.table, int(run));
            // Which other runs may have emptied the rows once this one had ended: those that were running
            // then, and, for the rows at the end of the round, those that ended later. A run ends some time
            // before its process, which may still check its memory for leaks: only the run's whole rows may
            // go in that time, where the other run ended up to a second before this process.
            const qint64 lastWrite = outcome.ended - 1000;
            bool emptiedAtEnd = false;
            bool emptiedLater = false;
            for (size_t other = 0; other < plans.size(); ++other)
                if (other != run && plans[other].mayEmpty(p)) {
                    emptiedAtEnd |=
                        outcomes[other].started < outcome.ended && outcomes[other].ended > lastWrite;
                    emptiedLater |= outcomes[other].ended > lastWrite;
                }
            if (outcome.exitCode == 0) {
                if (atEnd != p.rows && !(atEnd == 0 && emptiedAtEnd))
                    faults.append(
                        QString("run %1 exited 0 with %2 of its rows at its end").arg(run).arg(atEnd));
                if (left != p.rows && !(left == 0 && emptiedLater))
                    faults.append(QString("run %1 exited 0 and left %2 of its rows").arg(run).arg(left));
                ++endings["exit 0"];
            } else {
                for (const QString& failure : expectedFailures)
                    if (outcome.log.contains(failure))
                        ++endings[failure];
                if (left != 0)
                    faults.append(QString("run %1 failed and left %2 of its rows").arg(run).arg(left));
                if (std::none_of(expectedFailures.begin(), expectedFailures.end(),
                                 [&](const QString& failure) { return outcome.log.contains(failure); }))
                    faults.append(QString("run %1 failed unexpectedly").arg(run));
            }
        }
        if (const QString check = integrityOf(file); check != "ok")
            faults.append("the file is damaged: " + check);
        if (faults.isEmpty())
            return {};
        QString report = QString("round %1%2: %3\n")
                             .arg(number)
                             .arg(throughLink ? " through a link" : "", faults.join("; "));
        for (size_t run = 0; run < plans.size(); ++run)
            report += QString("  run %1: %2; started %3 ms, ended %4 ms, exit %5\n%6")
                          .arg(run)
                          .arg(plans[run].describe())
                          .arg(outcomes[run].started)
                          .arg(outcomes[run].ended)
                          .arg(outcomes[run].exitCode)
                          .arg(outcomes[run].log);
        return report;
    }
};

TEST_F(OverlappingRuns, KeepEveryRowOfARunThatSucceedsAndNoneOfOneThatFails)
{
    const QByteArray seedText = qgetenv("QUORVELA_OVERLAP_SEED");
    const unsigned seed = seedText == "random" ? std::random_device()()
                          : seedText.isEmpty() ? 1
                                               : seedText.toUInt();
    const int rounds = qEnvironmentVariableIsSet("QUORVELA_OVERLAP_ROUNDS")
                           ? qEnvironmentVariableIntValue("QUORVELA_OVERLAP_ROUNDS")
                           : 16;
    random.seed(seed);
    QStringList faults;
    for (int number = 0; number < rounds; ++number)
        if (const QString fault = round(number); !fault.isEmpty())
            faults.append(fault);
    EXPECT_EQ(faults.join('\n'), "") << "seed " << seed;
    std::printf("%d rounds of seed %u, %lld with faults\n", rounds, seed, qlonglong(faults.size()));
    for (const auto& [ending, runs] : endings)
        std::printf("  %d runs: %s\n", runs, qPrintable(ending));
}

} // namespace

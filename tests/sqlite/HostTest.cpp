#include "SqliteTest.h"

#include "support/Answers.h"
#include "support/Programs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

using testing::AllOf;

class Host : public testing::Test, public SqliteBench {
protected:
    /// The numbers 1 to 50, as the column i of "n".
    const QString numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 50) ";

    /// A graph that writes the rows of a query on `source`.
    QString copyingGraph(const QString& source, const QString& sql, const QString& writerAttributes = {})
    {
        writeFile("graph.xml",
                  ("<Graph><Actions><readSQLite id='1' timeOut='0' fileName='" + source + "'><sql>" + sql +
                   "</sql></readSQLite>" + writer("id='2' " + writerAttributes) +
                   "</Actions><Wire from='1' to='2'/></Graph>")
                      .toUtf8());
        return path("graph.xml");
    }

    /// A graph whose writer gets the rows of `first` at once, then those of `gated` for the queries 1 to
    /// `queries` - 1 (a script text, in which `i` is the query's number). `gated` reads the file "gate.db",
    /// which a test may keep locked to hold the run between transactions.
    QString gatedGraph(const QString& writerAttributes, const QString& first, const QString& gated,
                       int queries = 2)
    {
        writeFile("gated.xml", ("<Graph><Actions><readSQLite id='1' mode='1' nMaxRunJS='0' timeOut='600000' "
                                "fileName='gate.db'><javascript>function getSQL(i) { return i == 0 ? '" +
                                first + "' : i &lt; " + QString::number(queries) + " ? '" + gated +
                                "' : ''; }</javascript></readSQLite>" + writer("id='2' " + writerAttributes) +
                                "</Actions><Wire from='1' to='2'/></Graph>")
                                   .toUtf8());
        return path("gated.xml");
    }

    /// A graph that writes the numbers 1 to 150 in transactions of 50: the first 50 come at once, the others
    /// from "gate.db".
    QString gatedGraph(const QString& writerAttributes)
    {
        return gatedGraph("commitInterval='50' " + writerAttributes, numbers + "SELECT i FROM n",
                          numbers + "SELECT i + 50 * ' + i + ' AS i FROM n, g", 3);
    }

    /// Starts `host` on a gated graph while `gate` holds its later rows back. Once the run has committed
    /// `rows`, another connection takes the file's write lock and the gate opens, so that the run's next
    /// transaction meets that lock. Returns that connection, in its open transaction.
    SqliteFile lockBetweenTransactions(QProcess& host, const QString& graph, SqliteFile& gate, int rows)
    {
        gate.execute("BEGIN EXCLUSIVE");
        host.start(hostProgram(), {"run", graph});
        EXPECT_TRUE(eventually([&] { return committedRows() == rows; }));
        SqliteFile other = connect();
        other.execute("BEGIN IMMEDIATE");
        gate.execute("COMMIT");
        return other;
    }

    /// The rows of the table "t" that another connection can see; -1 while there is none or it is locked.
    int committedRows() const
    {
        try {
            // Read-only: a look that made the file before the run would give the run another file to replace.
            return SqliteFile(path("a.db"), SQLITE_OPEN_READONLY).query("SELECT count(*) FROM t").toInt();
        } catch (const std::runtime_error&) {
            return -1;
        }
    }
};

TEST_F(Host, RunsTheExample)
{
    const ProgramResult result = runHost(
        {"run", EXAMPLES "/sqlite-cities.xml", "--print", "3", "--set", "database=" + path("cities.sqlite")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, Has("\"Poland\",\"Kraków\",800000"));
}

TEST_F(Host, ABadSourceExitsWith1AndLeavesTheTarget)
{
    execute("CREATE TABLE t(x); INSERT INTO t VALUES ('old')");
    writeFile("text.db", QByteArray(500, 'x'));
    writeFile("corrupt.db", readFile("a.db").replace(4096, 16, QByteArray(16, 'x')));
    QFile::copy(path("a.db"), path("locked.db"));
    SqliteFile locker(path("locked.db"));
    locker.execute("BEGIN EXCLUSIVE");

    for (const auto& [source, error] : {std::pair("missing.db", "cannot open"),
                                        {"text.db", "not a database file"},
                                        {"corrupt.db", "disk image is malformed"},
                                        {"locked.db", "file is locked"}}) {
        const ProgramResult result = runHost({"run", copyingGraph(source, "SELECT * FROM t")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, Has(error));
        ASSERT_EQ(query("SELECT * FROM t"), "old");
    }
}

TEST_F(Host, ARunThatReplacesAFileWaitsForTheRunThatIsWritingIt)
{
    // The long run holds the file's lock from its first row to its end, a second or so later. The other is
    // refused at once, or waits for it and then replaces its rows.
    const QString rows =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n LIMIT ";
    const QString longRun = copyingGraph(":memory:", rows + "1000000", "commitInterval='2000000'");
    QFile::rename(longRun, path("long.xml"));
    for (const auto& [timeOut, exitCode, count] : {std::tuple("0", 1, "1000000"), {"60000", 0, "3"}}) {
        SCOPED_TRACE(timeOut);
        QFile::remove(path("a.db"));
        QProcess writing;
        writing.start(hostProgram(), {"run", path("long.xml")});
        ASSERT_TRUE(eventually([&] { return QFile::exists(path("a.db-journal")); }));

        const ProgramResult replacing =
            runHost({"run", copyingGraph(":memory:", rows + "3", QString("timeOut='%1'").arg(timeOut))});
        ASSERT_TRUE(writing.waitForFinished(60000));
        EXPECT_EQ(writing.exitCode(), 0) << writing.readAllStandardError().toStdString();
        EXPECT_EQ(replacing.exitCode, exitCode) << replacing.err;
        EXPECT_EQ(replacing.err.section('\n', 0, 1),
                  exitCode == 0
                      ? ""
                      : "writeSQLite #2: Error: cannot delete old sqlite database '" + path("a.db") +
                            "'.\nwriteSQLite #2: SQLite says: database is locked, file '" + path("a.db") +
                            "'");
        EXPECT_EQ(query("SELECT count(*) FROM t"), count);
    }
}

TEST_F(Host, ARunWhoseFileIsReplacedMeanwhileFailsAndLeavesTheOtherRunsRows)
{
    // The first run commits its first 50 rows, then waits for the next ones, which it reads from a file
    // that the test keeps locked until a second run has replaced the target and ended. The query of the first
    // rows reads no table of that file, and so does not wait for it.
    SqliteFile gate(path("gate.db"));
    gate.execute("CREATE TABLE g(x); INSERT INTO g VALUES (0)");
    // A run that adds rows to the table fails as well: its first rows are gone, and its next must not stand
    // in the other run's table.
    const QString appends = "dataBaseMode='1' tableMode='2' ";
    for (const auto& [first, modes, rows, left] :
         {std::tuple(QString(), QString(), 3, "3|1|3"),
          {"dataBaseMode='1' tableMode='0'", "dataBaseMode='1' tableMode='0'", 3, "3|1|3"},
          {"dataBaseMode='1' tableMode='5'", "dataBaseMode='1' tableMode='5'", 3, "3|1|3"},
          {"dataBaseMode='1' tableMode='5'", "dataBaseMode='1' tableMode='5'", 0, "0|NULL|NULL"},
          {"lockingMode='1'", "lockingMode='1'", 3, "3|1|3"},
          {"lockingMode='2'", "lockingMode='2'", 3, "3|1|3"},
          {"lockingMode='3'", "lockingMode='3'", 3, "3|1|3"},
          {"dataBaseMode='1' tableMode='5' lockingMode='3'", "dataBaseMode='1' tableMode='5' lockingMode='3'",
           3, "3|1|3"},
          {appends, "dataBaseMode='1' tableMode='0'", 3, "3|1|3"},
          {appends + "lockingMode='1'", "", 3, "3|1|3"},
          {appends + "lockingMode='3'", "dataBaseMode='1' tableMode='5'", 0, "0|NULL|NULL"}}) {
        SCOPED_TRACE(QString("%1, then %2, %3 rows").arg(first, modes).arg(rows).toStdString());
        QFile::remove(path("a.db"));
        gate.execute("BEGIN EXCLUSIVE");
        QProcess firstRun;
        firstRun.start(hostProgram(), {"run", gatedGraph(first)});
        ASSERT_TRUE(eventually([&] { return committedRows() == 50; }));

        const ProgramResult second = runHost(
            {"run",
             copyingGraph(":memory:", numbers + "SELECT i FROM n LIMIT " + QString::number(rows), modes)});
        EXPECT_EQ(second.exitCode, 0) << second.err;
        gate.execute("COMMIT");
        ASSERT_TRUE(firstRun.waitForFinished(60000));
        EXPECT_EQ(firstRun.exitCode(), 1);
        EXPECT_THAT(QString(firstRun.readAllStandardError()),
                    Has("Error: another run has emptied sqlite database '" + path("a.db") +
                        "' or its table 't' while this run was writing it"));
        EXPECT_EQ(query("SELECT count(*), min(i), max(i) FROM t"), left);
        EXPECT_EQ(query("SELECT group_concat(name) FROM sqlite_master"), "t");
    }
}

TEST_F(Host, ARunWhoseFileIsRemovedOrReplacedMeanwhileFailsAndTouchesNoOtherFile)
{
    // The first run adds its first 50 rows and commits them, then waits for the next ones, which it reads
    // from a file that the test keeps locked until a run with an empty result has removed the target, and
    // maybe a third run has made a new one.
    SqliteFile gate(path("gate.db"));
    gate.execute("CREATE TABLE g(x); INSERT INTO g VALUES (0)");
    const QString appends = "dataBaseMode='1' tableMode='2' ";
    const QStringList files = {"a.db", "a.db-journal", "a.db-wal", "a.db-shm"};
    for (const auto& [modes, remade] : {std::pair(appends + "lockingMode='0'", false),
                                        {appends + "lockingMode='1'", false},
                                        {appends + "lockingMode='2'", false},
                                        {appends + "lockingMode='3'", false},
                                        {"dataBaseMode='1' tableMode='4' lockingMode='3'", false},
                                        {appends + "lockingMode='0'", true},
                                        {appends + "lockingMode='1'", true},
                                        {appends + "lockingMode='3'", true},
                                        {"lockingMode='0'", true}}) {
        SCOPED_TRACE(QString("%1, %2").arg(modes, remade ? "made anew" : "removed").toStdString());
        for (const QString& file : files)
            QFile::remove(path(file));
        execute("CREATE TABLE t(i INT)");
        gate.execute("BEGIN EXCLUSIVE");
        QProcess first;
        first.start(hostProgram(), {"run", gatedGraph(modes)});
        ASSERT_TRUE(eventually([&] { return committedRows() == 50; }));

        const ProgramResult removing = runHost({"run", copyingGraph(":memory:", "SELECT 1 AS i WHERE 0")});
        EXPECT_EQ(removing.exitCode, 0) << removing.err;
        for (const QString& file : files)
            EXPECT_FALSE(QFile::exists(path(file))) << file.toStdString();
        if (remade) {
            const ProgramResult making =
                runHost({"run", copyingGraph(":memory:", numbers + "SELECT i FROM n LIMIT 3", appends)});
            EXPECT_EQ(making.exitCode, 0) << making.err;
        }
        gate.execute("COMMIT");
        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 1);
        EXPECT_THAT(QString(first.readAllStandardError()),
                    Has("Error: sqlite database '" + path("a.db") +
                        "' was removed or replaced by another run while this run was writing it"));
        if (remade) {
            EXPECT_EQ(query("SELECT count(*), min(i), max(i) FROM t"), "3|1|3");
            EXPECT_EQ(query("SELECT group_concat(name) FROM sqlite_master"), "t");
        } else {
            for (const QString& file : files)
                EXPECT_FALSE(QFile::exists(path(file))) << file.toStdString();
        }
    }
}

TEST_F(Host, RunsThatReplaceOtherTablesOfOneFileLeaveEachOtherAlone)
{
    // Four runs at a time, each of its own table: one that takes the table of notes away as it ends must not
    // do so while another notes itself in it.
    for (const QString journal : {"0", "3"}) {
        SCOPED_TRACE(journal.toStdString());
        QFile::remove(path("a.db"));
        QStringList failures;
        for (int round = 0; round < 10; ++round) {
            std::vector<std::unique_ptr<QProcess>> runs;
            for (int table = 1; table <= 4; ++table) {
                const QString name = QString("t%1").arg(table);
                writeFile(name + ".xml",
                          ("<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>SELECT 1 AS i UNION "
                           "ALL SELECT 2</sql></readSQLite><writeSQLite id='2' fileName='a.db' table='" +
                           name + "' dataBaseMode='1' lockingMode='" + journal +
                           "' commitInterval='1'/></Actions><Wire from='1' to='2'/></Graph>")
                              .toUtf8());
                runs.push_back(std::make_unique<QProcess>());
                runs.back()->start(hostProgram(), {"run", path(name + ".xml")});
            }
            for (const auto& run : runs) {
                ASSERT_TRUE(run->waitForFinished(60000));
                if (run->exitCode() != 0)
                    failures.append(run->readAllStandardError());
            }
        }
        EXPECT_EQ(failures.join('\n'), "");
        EXPECT_EQ(query("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY name)"),
                  "t1,t2,t3,t4");
    }
}

TEST_F(Host, ARunThatEndsWhileAnotherWritesTheFileTakesItsNoteAwayOrSaysOnceThatItWasStopped)
{
    // The run ends while the test writes the file: it waits for the test, as it would for a row.
    SqliteFile gate(path("gate.db"));
    gate.execute("CREATE TABLE g(x)");
    for (const bool stopped : {false, true})
        for (const QString journal : {"0", "3"}) {
            SCOPED_TRACE((journal + (stopped ? ", stopped" : "")).toStdString());
            QFile::remove(path("a.db"));
            const QString graph = gatedGraph("timeOut='0' commitInterval='2' lockingMode='" + journal + "'",
                                             "SELECT 1 AS i UNION ALL SELECT 2", "SELECT x AS i FROM g");
            QProcess first;
            SqliteFile other = lockBetweenTransactions(first, graph, gate, 2);
            QString log;
            ASSERT_TRUE(eventually([&] {
                first.waitForFinished(10);
                log += first.readAllStandardError();
                return log.contains("busy") || first.state() == QProcess::NotRunning;
            }));
            // A host that has ended has no process to signal: 0 would name the test's own group.
            if (const qint64 id = first.processId(); stopped && id > 0)
                ::kill(pid_t(id), SIGTERM);
            else
                other.execute("COMMIT");
            first.waitForFinished(60000);
            ASSERT_EQ(first.state(), QProcess::NotRunning);
            log += first.readAllStandardError();
            if (!stopped) {
                EXPECT_EQ(first.exitCode(), 0) << log;
                EXPECT_EQ(query("SELECT group_concat(name) FROM sqlite_master"), "t");
                continue;
            }
            other.execute("COMMIT");
            EXPECT_EQ(first.exitCode(), 1);
            // The note stays, as that of a run that could not take it away.
            EXPECT_EQ(log.count("Warning: the run was stopped: sqlite database '" + path("a.db") +
                                "' now holds the 2 rows written before the stop"),
                      1)
                << log;
            EXPECT_EQ(committedRows(), 2);
        }
}

// Another program that keeps writing a table of its own writes it before or after the replacement, never
// between: the replacing run may not take its table for another run's that emptied the file meanwhile.
TEST_F(Host, AnotherProgramThatWritesTheFileMeanwhileWritesAfterTheReplacement)
{
    const QString rows = "SELECT 3 AS id UNION ALL SELECT 4 UNION ALL SELECT 5";
    for (const char* journal : {"DELETE", "WAL"})
        for (const QString lockingMode : {"0", "3"}) {
            SCOPED_TRACE(QString("%1, lockingMode %2").arg(journal, lockingMode).toStdString());
            const QString graph = copyingGraph(":memory:", rows, "lockingMode='" + lockingMode + "'");
            QStringList failures;
            for (int attempt = 0; attempt < 8; ++attempt) {
                for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                    QFile::remove(path("a.db") + suffix);
                execute(QString("PRAGMA journal_mode = %1; CREATE TABLE old(x)").arg(journal));
                SqliteDatabase database;
                openSqlite(database, path("a.db"), SQLITE_OPEN_READWRITE);
                sqlite3_busy_timeout(database.get(), 10000);
                execSqlite(database.get(), "SELECT count(*) FROM old");
                std::atomic<bool> done = false;
                std::thread other([&] {
                    while (!done) {
                        execSqlite(database.get(),
                                   "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS p(x); INSERT INTO "
                                   "p VALUES (1); COMMIT");
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const ProgramResult result = runHost({"run", graph});
                done = true;
                other.join();
                if (result.exitCode != 0)
                    failures.append(result.err);
                else if (const QString written =
                             selectText(database.get(), "SELECT group_concat(id, ' ') FROM t");
                         written != "3 4 5")
                    failures.append("rows " + written);
                EXPECT_EQ(selectText(database.get(), "PRAGMA integrity_check"), "ok");
            }
            EXPECT_EQ(failures.join('\n'), "");
        }
}

TEST_F(Host, WithoutTransactionsEachRowWaitsForTheFileAsTimeOutSays)
{
    // Each row is a transaction of its own, which takes the file's lock anew. The second row comes from a
    // file that the test keeps locked until it has locked the target.
    execute("CREATE TABLE t(i)");
    SqliteFile gate(path("gate.db"));
    gate.execute("CREATE TABLE g(x); INSERT INTO g VALUES (2)");
    const QString graph = gatedGraph("dataBaseMode='1' tableMode='2' lockingMode='3' timeOut='10000'",
                                     "SELECT 1 AS i", "SELECT x AS i FROM g");
    QProcess writing;
    SqliteFile other = lockBetweenTransactions(writing, graph, gate, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.execute("COMMIT");
    ASSERT_TRUE(writing.waitForFinished(60000));
    EXPECT_EQ(writing.exitCode(), 0);
    EXPECT_THAT(QString(writing.readAllStandardError()), testing::Not(Has("busy")));
    EXPECT_EQ(query("SELECT group_concat(i) FROM t"), "1,2");
}

/// Without the power to ignore access rights, which a test that runs as root has.
ProgramResult runHostAsUser(const QStringList& arguments)
{
    if (geteuid() != 0)
        return runHost(arguments);
    return runProgram("setpriv", QStringList{"--bounding-set=-dac_override,-dac_read_search", hostProgram()} +
                                     arguments);
}

TEST_F(Host, AFileThatCannotBeOpenedOrWrittenIsNamedWithTheSystemsReason)
{
    QDir().mkpath(path("locked"));
    writeFile("locked/a.db", "no database");
    execute("CREATE TABLE t(x)");
    SqliteFile(path("locked/b.db")).execute("CREATE TABLE t(x)");
    SqliteFile(path("readonly.db")).execute("CREATE TABLE t(x)");
    QFile::setPermissions(path("readonly.db"), QFile::ReadOwner);
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const QString text = path("locked/a.db");
    const QString missing = path("no/a.db");
    const auto says = [](const QString& message, int error, const QString& file) {
        return "SQLite says: " + message + (error ? QString(" (%1)").arg(std::strerror(error)) : "") +
               ", file '" + file + "'";
    };
    const QString rows = "<readSQLite id='1' fileName=':memory:'><sql>SELECT 1 AS x</sql></readSQLite>";
    const auto writing = [&](const QString& file, const QString& attributes) {
        return rows + "<writeSQLite id='2' table='t' fileName='" + file + "' " + attributes +
               "/></Actions><Wire from='1' to='2'/>";
    };
    const auto reading = [](const QString& file, const QString& attached = {}) {
        return "<readSQLite id='1' fileName='" + file + "'><sql>SELECT * FROM t</sql>" +
               (attached.isEmpty() ? "" : "<attach><db f='" + attached + "' a='b'/></attach>") +
               "</readSQLite></Actions>";
    };
    const struct {
        QString actions;
        QStringList lines;
    } cases[] = {
        // What is no database is deleted, and the folder keeps it.
        {writing(text, ""),
         {"writeSQLite #2: Error: cannot delete old sqlite database '" + text + "'.",
          "writeSQLite #2: The system says: " + QString(std::strerror(EACCES)) + ", file '" + text + "'"}},
        {writing(text, "dataBaseMode='1'"),
         {"writeSQLite #2: Error: cannot drop old table 't'.",
          "writeSQLite #2: " + says("file is not a database", 0, text)}},
        {writing(path("locked/new.db"), ""),
         {"writeSQLite #2: Error: cannot open sqlite database '" + path("locked/new.db") + "'. The folder '" +
              path("locked") + "' cannot be written.",
          "writeSQLite #2: " + says("unable to open database file", EACCES, path("locked/new.db"))}},
        {writing(path("locked/sub/new.db"), "createDir='1'"),
         {"writeSQLite #2: Error: cannot open sqlite database '" + path("locked/sub/new.db") +
              "'. There is no folder '" + path("locked/sub") + "', and none can be made in '" +
              path("locked") + "', which cannot be written.",
          "writeSQLite #2: " + says("unable to open database file", ENOENT, path("locked/sub/new.db"))}},
        {writing(path("readonly.db"), "dataBaseMode='1' tableMode='2'"),
         {"writeSQLite #2: Error: cannot write into table 't' of sqlite database '" + path("readonly.db") +
              "'.",
          "writeSQLite #2: " + says("attempt to write a readonly database", EACCES, path("readonly.db"))}},
        // The file may be written, but not the journal beside it.
        {writing(path("locked/b.db"), "dataBaseMode='1' tableMode='2'"),
         {"writeSQLite #2: Error: cannot write into table 't' of sqlite database '" + path("locked/b.db") +
              "'.",
          "writeSQLite #2: " + says("attempt to write a readonly database", EACCES, path("locked/b.db")),
          "writeSQLite #2: The folder '" + path("locked") +
              "' cannot be written, and the journal of a write goes there beside the file."}},
        {writing(missing, ""),
         {"writeSQLite #2: Error: cannot open sqlite database '" + missing + "'. There is no folder '" +
              path("no") + "'.",
          "writeSQLite #2: " + says("unable to open database file", ENOENT, missing)}},
        // No journal, which would go beside it.
        {writing("/dev/full", "dataBaseMode='1' tableMode='2' lockingMode='2'"),
         {"writeSQLite #2: Error: cannot commit to sqlite database '/dev/full': Insertion failed because database "
          "is full",
          "writeSQLite #2: " + says("database or disk is full", ENOSPC, "/dev/full")}},
        {reading(missing),
         {"readSQLite #1: Error: cannot open '" + missing + "' database. No such file or directory.",
          "readSQLite #1: " + says("unable to open database file", ENOENT, missing)}},
        {reading(text),
         {"readSQLite #1: Error: error in database operation:File opened that is not a database file",
          "readSQLite #1: " + says("file is not a database", 0, text)}},
        // Not the main file, which is whole.
        {reading(path("a.db"), text),
         {"readSQLite #1: Error: cannot attach databases.",
          "readSQLite #1: SQLite says: file is not a database"}},
    };
    for (const auto& [actions, lines] : cases) {
        writeFile("graph.xml", ("<Graph><Actions>" + actions + "</Graph>").toUtf8());
        const ProgramResult result = runHostAsUser({"run", path("graph.xml")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, lines.join('\n') + "\nquorvela-host: the run failed\n");
    }
    EXPECT_EQ(readFile("locked/a.db"), "no database");
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Host, AFullDiskExitsWith1AndLeavesWhatWasCommitted)
{
    // 100 rows are a little more than 100 KiB: the third commit passes the limit on the file's size. Without
    // commits, 3000 rows overflow SQLite's cache of 2 MiB into the file before that, and the new table goes
    // with them.
    for (const auto& [interval, rows, error, committed] :
         {std::tuple(100, 1000, QString("cannot commit"), "200"),
          {100000, 3000, QString("SQLite says: disk I/O error (%1)").arg(std::strerror(EFBIG)), ""}}) {
        SCOPED_TRACE(interval);
        const QString graphFile =
            copyingGraph(":memory:",
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                         "SELECT hex(zeroblob(500)) AS x FROM n LIMIT " +
                             QString::number(rows),
                         QString("commitInterval='%1'").arg(interval));
        const ProgramResult result = runHostOnFullDisk({"run", graphFile}, 260);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, AllOf(Has(error), testing::Not(Has("unfinished transaction"))));
        // Read-only, as a connection that may write would first undo what a failed one left.
        SqliteFile reader(path("a.db"), SQLITE_OPEN_READONLY);
        EXPECT_EQ(reader.query("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(reader.query("SELECT name FROM sqlite_master"), *committed ? "t" : "");
        if (*committed) {
            EXPECT_EQ(reader.query("SELECT count(*) FROM t"), committed);
        }
    }
}

TEST_F(Host, SqlFromRowsCannotMakeTheProcessCallAnAddress)
{
    // The first statement gives an address in the library; the next two would have SQLite call 0x4141...
    const QString cells = "SELECT column1 AS q FROM (VALUES "
                          "('select hex(fts3_tokenizer(''simple'')) as x'), "
                          "('select fts3_tokenizer(''evil'', x''4141414141414141'') as x'), "
                          "('create virtual table temp.f using fts3(tokenize=evil)'))";
    const QString links =
        "<ODBCLinks><Link name='lite' connectionString='Driver={SQLite3};Database=" + path("a.db") +
        "'/></ODBCLinks><OleDBLinks><Link name='lite' "
        "connectionString='Provider=MSDASQL;Driver={SQLite3};Database=" +
        path("a.db") + "'/></OleDBLinks>";
    execute("CREATE TABLE t(x)");
    const char* const refused = "calls fts3_tokenizer(), which SQL from the input may not";
    for (const auto& [reader, error] :
         {std::pair("readSQLite fileName='a.db' mode='2'", "SQLite says: fts3tokenize disabled"),
          {"readSQLite fileName='a.db' mode='3' openMode='1'", "SQLite says: fts3tokenize disabled"},
          {"readODBC odbcname='lite' mode='2'", refused},
          {"readODBC odbcname='lite' mode='5'", refused},
          {"readOleDB2 oledbName='lite' job='3'", refused}}) {
        SCOPED_TRACE(reader);
        writeFile("graph.xml", ("<Graph>" + links + "<Actions><readSQLite id='1' fileName=':memory:'><sql>" +
                                cells + "</sql></readSQLite><" + reader +
                                " id='2' colSQL='q'/></Actions><Wire from='1' to='2'/></Graph>")
                                   .toUtf8());
        const ProgramResult result = runHost({"run", path("graph.xml")});
        EXPECT_GE(result.exitCode, 0) << result.err.toStdString();
        // Mode 5 gives each refused statement the status of a failed one, and goes on.
        EXPECT_EQ(result.exitCode, QString(reader).contains("mode='5'") ? 0 : 1);
        EXPECT_THAT(result.err, Has(error));
    }
}

} // namespace

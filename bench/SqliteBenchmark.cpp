// readSQLite and writeSQLite on rows of three numbers and two short texts.

#include "Benchmark.h"

#include "common/SqliteHandles.h"

#include <QFile>

namespace {

// Times reading a SQLite table, and copying it to another file, against the same work done by bare
// calls of SQLite, and takes the host's peak memory. `makeInput` must come first, as the graphs
// and the bare loops all read in.sqlite. `readBare` drives both bare loops and hands values and
// row ends to callbacks, which do nothing for the reading and bind and step an insert for the
// copying. The columns come in a fixed order, first the three numbers and then the two texts, and
// the loops rely on it.
constexpr int numberColumns = 3;
constexpr int allColumns = 5;
constexpr int commitInterval = 100000;

const QString reader = "<readSQLite id='1' fileName='in.sqlite'><sql>SELECT * FROM t</sql></readSQLite>";
const QString readingGraph = "<Graph><Actions>" + reader + "</Actions></Graph>";
const QString copyingGraph = "<Graph><Actions>" + reader +
                             "<writeSQLite id='2' fileName='out.sqlite' table='t'/></Actions>"
                             "<Wire from='1' to='2'/></Graph>";

// The default flags make the file if there is none; a reader passes its own.
SqliteDatabase openFile(const QString& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    SqliteDatabase database;
    // Without the connection's lock, as the actions open theirs.
    require(openSqlite(database, path, flags | SQLITE_OPEN_NOMUTEX) == SQLITE_OK, "cannot open " + path);
    return database;
}

void execute(const SqliteDatabase& database, const QString& sql)
{
    require(execSqlite(database.get(), sql) == SQLITE_OK, "failed: " + sql);
}

SqliteStatement prepare(const SqliteDatabase& database, const QString& sql)
{
    SqliteStatement statement;
    require(prepareSqlite(statement, database.get(), sql) == SQLITE_OK, "failed: " + sql);
    return statement;
}

// The recursion starts at 1 and stops at `rowCount`; row 1000 is 1000, 370.0, 3, "article 1000",
// "city 0".
void makeInput(const Workbench& bench, int rowCount)
{
    execute(openFile(bench.path("in.sqlite")),
            QString("CREATE TABLE t(id INT, price REAL, stock INT, name TEXT, city TEXT);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO t SELECT i, i * 0.37, i % 997, 'article ' || i, 'city ' || (i % 500) FROM n")
                .arg(rowCount));
}

/// Hands every value of every row to `number` or `text`, then calls `endOfRow`.
void readBare(const Workbench& bench, auto number, auto text, auto endOfRow)
{
    const SqliteDatabase database = openFile(bench.path("in.sqlite"), SQLITE_OPEN_READONLY);
    const SqliteStatement select = prepare(database, "SELECT * FROM t");
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        for (int i = 0; i < numberColumns; ++i)
            number(i, sqlite3_column_double(select.get(), i));
        for (int i = numberColumns; i < allColumns; ++i) {
            // The text must be asked for before its size: this call converts it to UTF-16, and the
            // size is then that of the converted text, in bytes. The pointer holds only until the
            // next step of the select.
            const void* units = sqlite3_column_text16(select.get(), i);
            text(i, units, sqlite3_column_bytes16(select.get(), i));
        }
        endOfRow();
    }
}

void copyBare(const Workbench& bench)
{
    const SqliteDatabase database = openFile(bench.path("out.sqlite"));
    // The BEGIN leaves a transaction open for the first rows; without it each insert would be a
    // transaction of its own.
    execute(database, "CREATE TABLE t(id REAL, price REAL, stock REAL, name TEXT, city TEXT); BEGIN");
    const SqliteStatement statement = prepare(database, "INSERT INTO t VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* insert = statement.get();
    int rowCount = 0;
    // Columns of a result count from 0, but parameters from 1.
    readBare(
        bench, [&](int i, double value) { sqlite3_bind_double(insert, i + 1, value); },
        [&](int i, const void* units, int bytes) {
            // SQLITE_STATIC spares a copy of the text. That works because `readBare` ends the row,
            // and so runs the insert, before it steps the select and the text goes away.
            sqlite3_bind_text16(insert, i + 1, units, bytes, SQLITE_STATIC);
        },
        [&] {
            if (sqlite3_step(insert) != SQLITE_DONE)
                require(false, sqlite3_errmsg(database.get()));
            // The statement must be reset before the next row's values can be bound to it.
            sqlite3_reset(insert);
            // A new transaction follows each commit at once, so one is open at the end whatever
            // the number of rows, and the last COMMIT has something to end.
            if (++rowCount % commitInterval == 0)
                execute(database, "COMMIT; BEGIN");
        });
    execute(database, "COMMIT");
}

const Benchmark speed("sqlite speed", [] {
    const Workbench bench;
    makeInput(bench, 1000000);
    // Takes any arguments, so it can stand for all three callbacks.
    const auto ignore = [](auto...) {};
    report({.name = "readSQLite, 1M rows",
            .times = compare([&] { runGraph(bench, readingGraph); },
                             [&] { readBare(bench, ignore, ignore, ignore); }, {.count = 9}),
            .target = 1.2,
            .peakMiB = peakMemoryOfHost(bench, readingGraph)});
    // The output is removed as the set-up, since the bare copy's CREATE TABLE fails if the table
    // is already there.
    report({.name = "readSQLite + writeSQLite, 1M rows",
            .times = compare([&] { runGraph(bench, copyingGraph); }, [&] { copyBare(bench); },
                             {.setUp = [&] { QFile::remove(bench.path("out.sqlite")); }}),
            .target = 1.2,
            .peakMiB = peakMemoryOfHost(bench, copyingGraph)});
});

const Benchmark memory("sqlite memory", [] {
    // The second input has 50 times the rows of the first, so memory that grows with the rows
    // shows clearly.
    for (const auto& [rowCount, label] : {std::pair(100000, "100k"), {5000000, "5M"}}) {
        const Workbench bench;
        makeInput(bench, rowCount);
        report({.name = QString("readSQLite + writeSQLite, %1 rows").arg(label),
                .peakMiB = peakMemoryOfHost(bench, copyingGraph)});
    }
});

} // namespace

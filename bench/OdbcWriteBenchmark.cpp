// upsertODBC and upsertOleDB into PostgreSQL: rows of a key, a number and two short texts, in blocks of 1000.

#include "Benchmark.h"

#include "host/GraphRun.h"
#include "support/Databases.h"

namespace {

// Times a writing action against a bare loop of prepared inserts with arrays of parameters, then
// takes the host's peak memory at two sizes of input. For the times, both sides write the same
// table, built in memory beforehand, so that no reader is measured with them. For the memory, a
// whole graph runs instead, whose rows SQLite makes up as they are read. The block size and the
// commit interval are the same for the action and the bare loop.
constexpr int rowCount = 200000;
// Must divide `rowCount`, because the bare loop fills and sends whole blocks only: here 200 of
// them.
constexpr int blockSize = 1000;
// Must be a multiple of `blockSize` and divide `rowCount`, or the bare loop would miss commits,
// the last one included.
constexpr int commitInterval = 100000;

const QString odbcWriter = "upsertODBC odbcname='db'";
const QString oleDBWriter = "upsertOleDB oledbName='db'";

// The closing tag takes the text of `writer` up to its first space, so "upsertODBC odbcname='db'"
// is closed by "upsertODBC" and attributes can be added to `writer` freely.
QString element(const QString& writer)
{
    return QString(
               "<%1 id='2' writeAllColumns='1' rowSetBufferSize='%2' commitInterval='%3'><table>t</table></%4>")
        .arg(writer, QString::number(blockSize), QString::number(commitInterval), writer.section(' ', 0, 0));
}

// Row 501, for instance, is 501, 185.37, "article 501", "city 1".
Table makeInput()
{
    Table table{{"id:K", "price:F", "name", "city"}, {}};
    for (int i = 0; i < rowCount; ++i)
        table.rows.push_back(
            {i, i * 0.37, "article " + QString::number(i), "city " + QString::number(i % 500)});
    return table;
}

void check(SQLRETURN code)
{
    require(SQL_SUCCEEDED(code), "an ODBC call of the bare loop failed");
}

// One text parameter for a whole block: slots of 64 bytes each, with the lengths in bytes beside
// them. A text may have at most 31 units, as its terminator is copied too; the longest here,
// "article 199999", has 14 and so takes 30 bytes.
struct TextArray {
    void set(int row, const QString& text)
    {
        lengths[row] = 2 * text.size();
        std::memcpy(units[row], text.utf16(), lengths[row] + 2);
    }

    void bind(SQLHSTMT statement, int number)
    {
        // The driver keeps both addresses and reads them at each execution, so the object must not
        // move or go away before the last one. The size of a slot is the step from one row's text
        // to the next.
        check(SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, units,
                               sizeof units[0], lengths));
    }

    char16_t units[blockSize][32];
    SQLLEN lengths[blockSize];
};

void writeBare(const TestDatabase& db, const Table& input)
{
    OdbcConnection connection;
    connection.allocate();
    check(connection.connect(db.connectionString()));
    check(connection.setAutoCommit(false));
    OdbcStatement insert;
    check(insert.allocate(connection));
    check(insert.prepare("INSERT INTO t (id,price,name,city) VALUES (?,?,?,?)"));
    check(insert.setAttribute(SQL_ATTR_PARAMSET_SIZE, odbcValue(blockSize)));

    SQLBIGINT ids[blockSize];
    double prices[blockSize];
    TextArray names, cities;
    // The null pointer for the lengths means that no number is ever NULL.
    check(SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, ids, 0, nullptr));
    check(SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_FLOAT, 17, 0, prices, 0, nullptr));
    names.bind(insert, 3);
    cities.bind(insert, 4);
    // The parameters are bound once, and each round only refills the arrays before it executes the
    // statement again.
    for (int first = 0; first < rowCount; first += blockSize) {
        for (int i = 0; i < blockSize; ++i) {
            const Row& row = input.rows[first + i];
            ids[i] = SQLBIGINT(row[0].number());
            prices[i] = row[1].number();
            names.set(i, row[2].text());
            cities.set(i, row[3].text());
        }
        check(SQLExecute(insert));
        check(insert.closeCursor());
        // Commits after the blocks that start at 99,000 and 199,000; the second of them is what
        // keeps the last rows, as autocommit is off.
        if ((first + blockSize) % commitInterval == 0)
            check(connection.commit());
    }
}

// Both kinds of link have the name "db", so either writer finds its own. The recursive query
// yields one row at a time, and its LIMIT is what ends it.
QString generatingGraph(const TestDatabase& db, const QString& writer, int rows)
{
    return QString(
               "<Graph><ODBCLinks><Link name='db' connectionString='%1'/></ODBCLinks>"
               "<OleDBLinks><Link name='db' connectionString='Provider=MSDASQL;%1'/></OleDBLinks><Actions>"
               "<readSQLite id='1' fileName=':memory:' openMode='2'><sql>"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT %2) "
               "SELECT 'article ' || i AS name FROM n</sql></readSQLite>%3"
               "</Actions><Wire from='1' to='2'/></Graph>")
        .arg(db.connectionString(), QString::number(rows), element(writer));
}

void measure(const QString& name, const QString& writer, double target)
{
    const PrivateServer server(Engine::PostgreSQL);
    TestDatabase db(server);
    db.execute("CREATE TABLE t (id integer, price float8, name varchar(40), city varchar(40))");
    Workbench bench;
    db.addLink(bench);
    const Table input = makeInput();
    ActionItem& action = bench.add(element(writer), {input});
    // A warning counts as a failure too, so that a run that skipped work is not timed as a good
    // one.
    const auto writeOurs = [&] {
        require(GraphRun(bench.graph).execute(action) == GraphRun::Outcome::Done && !action.hasWarning,
                bench.logged.all());
    };
    // The table is emptied as the set-up, because both sides only add rows and would otherwise
    // write into an ever larger table.
    report({.name = name + ", PostgreSQL, 200k rows",
            .times = compare(writeOurs, [&] { writeBare(db, input); },
                             {.count = 3, .clock = Clock::Wall, .setUp = [&] { db.execute("TRUNCATE t"); }}),
            .target = target});
    for (const auto& [rows, label] : {std::pair(20000, "20k"), {500000, "500k"}})
        report({.name = QString("readSQLite + %1, %2 rows").arg(name, label),
                .peakMiB = peakMemoryOfHost(bench, generatingGraph(db, writer, rows))});
}

const Benchmark odbc("odbc write", [] { measure("upsertODBC", odbcWriter, 1.2); });
const Benchmark oleDB("oledb write", [] {
    measure("upsertOleDB (rowset)", oleDBWriter, 1.5);
    measure("upsertOleDB (INSERT)", oleDBWriter + " operation='1'", 1.5);
});

} // namespace

// readODBC and readOleDB2 from PostgreSQL, streaming: rows of three numbers and two short texts, in blocks of
// 1000.

#include "Benchmark.h"

#include "support/Databases.h"

namespace {

// Times a graph that reads a PostgreSQL table against a bare loop of SQLFetchScroll over the same
// query, then takes the host's peak memory at two sizes of result. Each benchmark hands its graph
// builder to `measure`, which starts a private server and fills one table of 4,000,000 rows. The
// block size, the connection options and the query are shared by the graphs and the bare loop, so
// that both sides ask the driver for the same rows in the same way.
constexpr int blockSize = 1000;
const QString streaming = "UseDeclareFetch=1;Fetch=1000";

QString queryOf(int rowCount)
{
    // The table is always larger than or as large as the limit, so that the limit alone sets the
    // size of the result.
    return QString("SELECT * FROM t LIMIT %1").arg(rowCount);
}

QString odbcGraph(const TestDatabase& db, int rowCount)
{
    return QString("<Graph><ODBCLinks><Link name='db' connectionString='%1'/></ODBCLinks><Actions>"
                   "<readODBC id='1' odbcname='db' rowSetBufferSize='%2'><sql>%3</sql></readODBC>"
                   "</Actions></Graph>")
        .arg(db.connectionString(streaming), QString::number(blockSize), queryOf(rowCount));
}

QString oleDBGraph(const TestDatabase& db, int rowCount)
{
    return QString(
               "<Graph><OleDBLinks><Link name='db' connectionString='Provider=MSDASQL;%1'/></OleDBLinks>"
               "<Actions><readOleDB2 id='1' oledbName='db' rowSetBufferSize='%2'><query>%3</query></readOleDB2>"
               "</Actions></Graph>")
        .arg(db.connectionString(streaming), QString::number(blockSize), queryOf(rowCount));
}

/// Fetches every block, and looks at no value.
void readBare(const TestDatabase& db, int rowCount)
{
    OdbcConnection connection;
    connection.allocate();
    require(SQL_SUCCEEDED(connection.connect(db.connectionString(streaming))), "cannot connect");
    OdbcStatement select;
    select.allocate(connection);
    require(select.execute(queryOf(rowCount)) == SQL_SUCCESS, "the query failed");
    SQLULEN fetched = 0;
    // From here a fetch brings up to 1000 rows, and the driver writes how many it got to
    // `fetched`, which must stay in place until the last fetch.
    select.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, odbcValue(blockSize));
    select.setAttribute(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);

    // `width` must be declared before `values`, whose initial size uses it: 82 bytes, or 40 UTF-16
    // units and the terminator, times 1000 rows make an array of 82,000 bytes.
    struct Column {
        SQLSMALLINT type;
        SQLLEN width;
        std::vector<char> values = std::vector<char>(blockSize * width);
        std::vector<SQLLEN> lengths = std::vector<SQLLEN>(blockSize);
    };
    Column columns[] = {
        {SQL_C_WCHAR, 24}, {SQL_C_DOUBLE, 8}, {SQL_C_WCHAR, 24}, {SQL_C_WCHAR, 82}, {SQL_C_WCHAR, 82}};
    for (int number = 0; Column & column : columns)
        SQLBindCol(select, ++number, column.type, column.values.data(), column.width, column.lengths.data());

    SQLULEN total = 0;
    // A value cut to its column's width would give SQL_SUCCESS_WITH_INFO and end the loop early,
    // which the count below then catches.
    while (SQLFetchScroll(select, SQL_FETCH_NEXT, 0) == SQL_SUCCESS)
        total += fetched;
    require(total == SQLULEN(rowCount), "the bare loop missed rows");
}

void measure(const QString& action, QString (*readingGraph)(const TestDatabase&, int), double target)
{
    const PrivateServer server(Engine::PostgreSQL);
    TestDatabase db(server);
    db.execute(
        "CREATE UNLOGGED TABLE t (id integer, price float8, stock integer, name varchar(40), city varchar(40))");
    db.execute("INSERT INTO t SELECT i, i * 0.37, i % 997, 'article ' || i, 'city ' || i % 500 "
               "FROM generate_series(1, 4000000) i");
    const Workbench bench;

    constexpr int million = 1000000;
    const QString graph = readingGraph(db, million);
    const Work ours = [&] { runGraph(bench, graph); };
    const Work bare = [&] { readBare(db, million); };
    report({.name = action + ", PostgreSQL, 1M rows",
            .times = compare(ours, bare, {.clock = Clock::Wall}),
            .target = target});
    report({.name = action + ", PostgreSQL, 1M rows, without the server's time",
            .times = compare(ours, bare),
            .target = target});
    // The second result has 40 times the rows of the first: a reader that streams needs about the
    // same memory for both.
    for (const auto& [rowCount, label] : {std::pair(100000, "100k"), {4 * million, "4M"}})
        report({.name = QString("%1, PostgreSQL, %2 rows").arg(action, label),
                .peakMiB = peakMemoryOfHost(bench, readingGraph(db, rowCount))});
}

const Benchmark odbc("odbc read", [] { measure("readODBC", odbcGraph, 1.2); });
const Benchmark oleDB("oledb read", [] { measure("readOleDB2", oleDBGraph, 1.5); });

} // namespace

/*
 * Starts and kills database servers, creates a database for each TestDatabase, and moves rows
 * between the drivers and the tests' tables. Each TestDatabase holds one ODBC connection, which
 * first serves to create the database, then leads to it, and is pointed elsewhere again to drop
 * it. Statements pass through executed(), which turns a driver's error into an exception with its
 * diagnostics. query() builds tables on top of that, and countChanged() compares stored doubles
 * with those that were put in, bit pattern by bit pattern.
 */
#include "support/Databases.h"

#include "common/SqliteHandles.h"
#include "support/DecimalTexts.h"

#include <QDeadlineTimer>
#include <QUuid>

#include <bit>
#include <cmath>
#include <csignal>
#include <thread>

namespace {

[[noreturn]] void giveUp(const QString& what, const OdbcDiagnostics& records = {})
{
    QString text = what;
    for (const OdbcDiagnostic& record : records)
        text += '\n' + record.state + ' ' + record.text;
    throw std::runtime_error(text.toStdString());
}

QString sharedServerDirectory(Engine engine)
{
    if (engine == Engine::SQLite)
        return {};
    const QString directory =
        qEnvironmentVariable(engine == Engine::PostgreSQL ? "TEST_POSTGRESQL_DIR" : "TEST_MARIADB_DIR");
    if (directory.isEmpty())
        giveUp("There is no database server: run the tests through scripts/with-servers.sh.");
    return directory;
}

/// Without a database it leads to one that every server has.
QString connectionStringFor(Engine engine, const QString& directory, const QString& database = {})
{
    if (engine == Engine::PostgreSQL)
        return QString("Driver={PostgreSQL Unicode};Servername=%1;Port=5432;Uid=tester;Database=%2;")
            .arg(directory, database.isEmpty() ? "postgres" : database);
    if (engine == Engine::MariaDB)
        return QString("Driver={MariaDB Unicode};Socket=%1/socket;Uid=root;Database=%2;Charset=utf8mb4;")
            .arg(directory, database.isEmpty() ? "mysql" : database);
    return QString("Driver={SQLite3};Database=%1;").arg(database);
}

// Success with a warning counts as connected. The diagnostics stay on the connection for the
// caller, since PrivateServer expects failures while it probes and only connect() makes them
// fatal.
bool connects(OdbcConnection& connection, const QString& connectionString)
{
    connection.allocate();
    return SQL_SUCCEEDED(connection.connect(connectionString));
}

void connect(OdbcConnection& connection, const QString& connectionString)
{
    if (!connects(connection, connectionString))
        giveUp("Cannot connect to " + connectionString, connection.diagnostics());
}

OdbcStatement executed(const OdbcConnection& connection, const QString& sql)
{
    OdbcStatement statement;
    statement.allocate(connection);
    // Only SQL_ERROR is refused: an UPDATE or DELETE that touches no row may give SQL_NO_DATA, and
    // a mere warning gives SQL_SUCCESS_WITH_INFO.
    if (statement.execute(sql) == SQL_ERROR)
        giveUp(sql, statement.diagnostics());
    return statement;
}

Value readValue(const OdbcStatement& statement, int column, bool isNumber)
{
    // Room for 4194304 UTF-16 units, 8 MiB, allocated once and overwritten by each call; the
    // returned QString holds its own copy. Being shared, it rules out calls from several threads
    // at once.
    static std::vector<SQLWCHAR> text(1 << 22);
    double number = 0;
    SQLLEN length = 0;
    const SQLRETURN result =
        isNumber ? SQLGetData(statement, column, SQL_C_DOUBLE, &number, sizeof number, &length)
                 : SQLGetData(statement, column, SQL_C_WCHAR, text.data(), 2 * text.size(), &length);
    // Stricter than SQL_SUCCEEDED on purpose: a text too long for the buffer comes with
    // SQL_SUCCESS_WITH_INFO, and must fail here rather than be cut short.
    if (result != SQL_SUCCESS)
        giveUp(QString("Cannot read column %1").arg(column), statement.diagnostics());
    if (length == SQL_NULL_DATA)
        return missing;
    // The driver reports the length in bytes, two for each unit: 10 bytes make a text of 5 units.
    return isNumber ? Value(number) : Value(QString(reinterpret_cast<QChar*>(text.data()), int(length / 2)));
}

void putLink(ConnectionList& list, const ConnectionLink& link)
{
    if (const int index = list.indexOf(link.name); index >= 0)
        list.links[index] = link;
    else
        list.links.append(link);
}

} // namespace

void PrintTo(Engine engine, std::ostream* out)
{
    *out << std::array{"PostgreSQL", "MariaDB", "SQLite"}[int(engine)];
}

PrivateServer::PrivateServer(Engine engine, qint64 fileLimit) : engine(engine)
{
    QStringList arguments{engine == Engine::PostgreSQL ? "postgresql" : "mariadb", directory.path()};
    if (fileLimit > 0)
        arguments << QString::number(fileLimit);
    // If this constructor throws later on, the destructor does not run, but the QProcess member
    // still ends its process. It is declared after the directory, so it goes before the directory
    // is removed.
    process.start(SERVER_SCRIPT, arguments);
    const QDeadlineTimer patience(120000);
    for (OdbcConnection probe; !connects(probe, connectionStringFor(engine, directory.path()));) {
        // Serves both as the pause of 50 ms between two probes and as the means by which QProcess
        // notices that the script has ended, which the next line relies on.
        process.waitForFinished(50);
        if (process.state() == QProcess::NotRunning || patience.hasExpired()) {
            QFile log(directory.filePath("log"));
            log.open(QIODevice::ReadOnly);
            giveUp("The server did not start:\n" + log.readAll());
        }
    }
}

void PrivateServer::kill()
{
    // Lets a test kill the server itself and the destructor call this again.
    if (process.state() == QProcess::NotRunning)
        return;
    // PostgreSQL serves each client from a process of its own, which SIGKILL would leave running.
    ::kill(pid_t(process.processId()), engine == Engine::PostgreSQL ? SIGQUIT : SIGKILL);
    process.waitForFinished();
}

void PrivateServer::killSessionsWithoutAWord(TestDatabase& db)
{
    // The whole list is read before the first kill, because the server reacts to a killed process
    // by ending this session as well.
    const Table sessions = db.query("select pid from pg_stat_activity where datname=current_database() and "
                                    "backend_type='client backend' and pid<>pg_backend_pid()");
    for (const Row& session : sessions.rows) {
        const pid_t pid = session[0].text().toInt();
        ::kill(pid, SIGKILL);
        // Signal 0 delivers nothing and only tells whether the process exists. It does until its
        // parent has collected it, so this looks every 10 ms, for at most 5 seconds per process.
        for (QDeadlineTimer deadline(5000); ::kill(pid, 0) == 0 && !deadline.hasExpired();)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PrivateServer::endOtherSessions(TestDatabase& db)
{
    const QString others = db.pick("select pid from pg_stat_activity where datname=current_database() and "
                                   "backend_type='client backend' and pid<>pg_backend_pid()",
                                   "select id from information_schema.processlist where db=database() and "
                                   "id<>connection_id()",
                                   "");
    // The rows are complete before the first session is ended, and the temporary table lives as
    // long as the loop. PostgreSQL's second argument makes it wait up to 5000 ms for the session's
    // process to go.
    for (const Row& session : db.query(others).rows)
        db.execute(db.pick("select pg_terminate_backend(%1, 5000)", "kill %1", "").arg(session[0].text()));
}

TestDatabase::TestDatabase(Engine engine) : TestDatabase(engine, sharedServerDirectory(engine)) {}

TestDatabase::TestDatabase(const PrivateServer& server) : TestDatabase(server.engine, server.directory.path())
{
}

TestDatabase::TestDatabase(Engine engine, const QString& serverDirectory)
    : engine(engine), serverDirectory(serverDirectory)
{
    if (engine == Engine::SQLite) {
        // The driver creates the file on connecting. It disappears with the temporary directory,
        // which is declared before the connection and so outlives it.
        name = fileDirectory.filePath("test.db");
    } else {
        // "test_" and 32 lower-case hexadecimal digits need no quoting in SQL. Lower case matters:
        // PostgreSQL folds unquoted names to it, while the name in the connection string is taken
        // as it stands.
        name = "test_" + QUuid::createUuid().toString(QUuid::Id128);
        connect(connection, connectionStringFor(engine, serverDirectory));
        executed(connection, "CREATE DATABASE " + name);
    }
    connect(connection, connectionString());
}

TestDatabase::~TestDatabase()
{
    // Reconnects to the server's standard database, since PostgreSQL refuses to drop the one a
    // session is in. A server that the test has killed cannot be reached, and then there is
    // nothing left to drop.
    if (engine == Engine::SQLite || !connects(connection, connectionStringFor(engine, serverDirectory)))
        return;
    // Neither waits for a connection that the test has left open.
    OdbcStatement statement;
    // Not through executed(), which throws on an error: an exception leaving a destructor would
    // end the whole test program.
    statement.allocate(connection);
    statement.execute(engine == Engine::PostgreSQL
                          ? "DROP DATABASE " + name + " WITH (FORCE)"
                          : "SET STATEMENT lock_wait_timeout=0 FOR DROP DATABASE " + name);
}

QString TestDatabase::connectionString(const QString& options) const
{
    // The options can simply follow, as the common part ends with a semicolon.
    return connectionStringFor(engine, serverDirectory, name) + options;
}

void TestDatabase::addLink(Workbench& bench, const QString& linkName, const QString& options) const
{
    ConnectionLink link;
    link.name = linkName;
    link.connectionString = connectionString(options);
    link.useConnectionString = true;
    putLink(bench.parameters.odbcLinks, link);
    // MSDASQL is the OLE DB provider that works through ODBC drivers, so both links reach the same
    // database by the same driver. The prefix is added only after the ODBC link has been stored.
    link.connectionString.prepend("Provider=MSDASQL;");
    putLink(bench.parameters.oleDBLinks, link);
}

void TestDatabase::execute(const QString& sql)
{
    executed(connection, sql);
}

Table TestDatabase::query(const QString& sql)
{
    const OdbcStatement statement = executed(connection, sql);
    Table table;
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement, &count);
    for (int column = 1; column <= count; ++column) {
        SQLWCHAR title[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(statement, column, title, 255, &length, &type, &size, &digits, &nullable);
        // Decimal and integer columns are not among these: as texts they keep all the digits that
        // the driver gives.
        const bool isNumber = type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE;
        // The suffix is also what the fetch loop below goes by to choose between a number and a
        // text.
        table.columns.append(fromOdbcText(title) + (isNumber ? ":F" : ""));
    }
    for (SQLRETURN result; (result = SQLFetch(statement)) != SQL_NO_DATA;) {
        if (!SQL_SUCCEEDED(result))
            giveUp(sql, statement.diagnostics());
        Row& row = table.rows.emplace_back();
        // ODBC counts columns from 1, the table from 0. Reading goes from left to right, the order
        // that every driver supports for SQLGetData.
        for (int i = 0; i < count; ++i)
            row.push_back(readValue(statement, i + 1, table.columns[i].endsWith(":F")));
    }
    return table;
}

std::vector<double> TestDatabase::doubles(const QString& sql)
{
    std::vector<double> values;
    if (engine != Engine::SQLite) {
        for (const Row& row : query(sql).rows)
            values.push_back(row[0].number());
        return values;
    }
    // Opens the database file a second time, beside the ODBC connection. That works because
    // execute() commits each statement, so what it wrote is already visible here.
    SqliteDatabase file;
    SqliteStatement statement;
    if (openSqlite(file, name, SQLITE_OPEN_READONLY) != SQLITE_OK ||
        prepareSqlite(statement, file.get(), sql) != SQLITE_OK)
        giveUp(sql + ": " + sqlite3_errmsg(file.get()));
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        values.push_back(sqlite3_column_double(statement.get(), 0));
    return values;
}

QString TestDatabase::pick(const QString& postgreSQL, const QString& mariaDB, const QString& sqlite) const
{
    return engine == Engine::PostgreSQL ? postgreSQL : engine == Engine::MariaDB ? mariaDB : sqlite;
}

Table doublesAndTheirTexts(int count)
{
    Table table{{"id:K", "x:F", "v"}, {}};
    // The id is the row's index, counted before the row is added: 0, 1, 2 and so on.
    // countChanged() relies on it when it sorts by id to line up stored and expected values.
    for (double value : randomDoubles(count))
        table.rows.push_back({unsigned(table.rows.size()), value, shortestText(value)});
    return table;
}

namespace {

/// How many steps from one double to the next lead from a to b; across 0 only from one zero to the other.
quint64 unitsApart(double a, double b)
{
    // Without the sign bit, the patterns of neighbouring doubles are consecutive integers: 1.0 is
    // 0x3FF0000000000000 and the next double ends in 1, so they are 1 apart.
    const qint64 x = std::bit_cast<qint64>(a) & INT64_MAX, y = std::bit_cast<qint64>(b) & INT64_MAX;
    // 0.0 and -0.0 are 0 apart. Any other pair with different signs gets the largest distance,
    // which exceeds every allowance from 0 up.
    return std::signbit(a) != std::signbit(b) && (x != 0 || y != 0) ? UINT64_MAX : quint64(std::abs(x - y));
}

} // namespace

int countChanged(TestDatabase& db, const QString& column, const Table& input, int unitsAllowed)
{
    const std::vector<double> stored = db.doubles("SELECT " + column + " FROM t ORDER BY id");
    const Row expected = input.column("x");
    // With rows lost or added the pairs no longer match, so all count as changed: 3 stored of 5
    // expected gives 5. This also keeps the loop below within both lists.
    if (stored.size() != expected.size())
        return int(std::max(stored.size(), expected.size()));
    int changed = 0;
    for (std::size_t i = 0; i < stored.size(); ++i)
        changed += unitsApart(stored[i], expected[i].number()) > quint64(unitsAllowed);
    return changed;
}

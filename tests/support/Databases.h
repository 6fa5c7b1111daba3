#pragma once

// Real databases behind their real ODBC drivers. The shared servers come from scripts/with-servers.sh.
// What goes wrong here throws, which fails the test.

#include "odbcapi/Connection.h"
#include "support/Workbench.h"

#include <QProcess>

enum class Engine { PostgreSQL, MariaDB, SQLite };

class TestDatabase;

void PrintTo(Engine engine, std::ostream* out);

/// A PostgreSQL or MariaDB server of one test's own, for it to kill. Takes a second or two to start.
/// With a file limit, none of its files can grow past that many bytes, as on a disk that is full.
class PrivateServer {
public:
    explicit PrivateServer(Engine engine, qint64 fileLimit = 0);
    ~PrivateServer() { kill(); }

    /// Ends it as a crash would, and returns when it is gone.
    void kill();
    /// Kills the PostgreSQL processes that serve the database's sessions other than its own, as a crash
    /// would, and returns when they are gone: their clients get no last word. The server then ends its
    /// other sessions too, and starts afresh.
    static void killSessionsWithoutAWord(TestDatabase& db);
    /// Ends the database's other sessions from another one, as an administrator does, and returns when they
    /// are gone.
    static void endOtherSessions(TestDatabase& db);

    const Engine engine;
    const QTemporaryDir directory{"/tmp/server.XXXXXX"};

private:
    QProcess process;
};

/// A new, empty database, which is dropped with this object.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    explicit TestDatabase(const PrivateServer& server);
    ~TestDatabase();

    /// `options` are further keys, such as "UseDeclareFetch=1".
    QString connectionString(const QString& options = {}) const;
    /// Makes it an ODBC link and an OLE DB link of the bench's graph, in the place of any of that name.
    void addLink(Workbench& bench, const QString& linkName = "db", const QString& options = {}) const;

    /// One statement, on a connection of its own in auto-commit mode.
    void execute(const QString& sql);
    /// Floating-point columns come as numbers ("name:F"), all others as the driver's text.
    Table query(const QString& sql);
    /// The doubles of the query's first column as they are stored, where the SQLite driver would read them
    /// through texts of 15 digits.
    std::vector<double> doubles(const QString& sql);
    /// The one of three texts that is meant for this engine.
    QString pick(const QString& postgreSQL, const QString& mariaDB, const QString& sqlite) const;

    const Engine engine;
    /// The database's name on its server; for SQLite, its file.
    QString name;

private:
    TestDatabase(Engine engine, const QString& serverDirectory);

    QString serverDirectory;
    QTemporaryDir fileDirectory;
    OdbcConnection connection;
};

/// A bench whose link "db" leads to a new database on the engine that is the test's parameter.
///
///     using Reading = DatabaseTest;
///     TEST_P(Reading, Works) { db.execute("..."); bench.run("<readODBC odbcname='db'>..."); }
///     ON_EVERY_ENGINE(Reading);
class DatabaseTest : public testing::TestWithParam<Engine> {
protected:
    DatabaseTest() { db.addLink(bench); }

    TestDatabase db{GetParam()};
    Workbench bench;
};

#define ON_ENGINES(Suite, ...)                                                                               \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(__VA_ARGS__), testing::PrintToStringParamName())
#define ON_EVERY_ENGINE(Suite) ON_ENGINES(Suite, Engine::PostgreSQL, Engine::MariaDB, Engine::SQLite)

/// Columns "id:K", "x:F" and "v": finite doubles of every size, subnormals among them, and their shortest
/// texts; always the same for one count.
Table doublesAndTheirTexts(int count);

/// How many doubles of the column of table t, in the order of its "id", lie more than `unitsAllowed` doubles
/// away from the input's "x".
int countChanged(TestDatabase& db, const QString& column, const Table& input, int unitsAllowed = 0);

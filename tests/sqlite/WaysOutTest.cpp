#include "SqliteTest.h"

#include <QFile>

#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

/// SQL that loads the probe library, as a text that a SpatiaLite procedure holds.
QString procedureLoading(const QString& sql)
{
    return "SqlProc_Execute(SqlProc_FromText(CAST(X'" + sql.toUtf8().toHex() + "' AS TEXT)))";
}

/// Counts how often a file is opened while it lives.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { close(watch); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    int opens() const
    {
        // An event of the watched file itself names nothing.
        inotify_event events[64];
        int count = 0;
        for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;)
            count += int(size / sizeof(inotify_event));
        return count;
    }

private:
    const int watch;
};

// The ways out of a connection that SpatiaLite offers, with SPATIALITE_SECURITY=relaxed, which offers the
// most: files, libraries, connections of its own.
class WaysOut : public testing::Test, public SqliteBench {
protected:
    WaysOut()
    {
        qputenv("SPATIALITE_SECURITY", "relaxed");
        qputenv("EXTENSION_PROBE_MARK", mark.toUtf8());
        QFile file(secret);
        file.open(QIODevice::WriteOnly);
        file.write("word\nswordfish\n");
        execute("CREATE TABLE t(id INTEGER PRIMARY KEY, x REAL); INSERT INTO t VALUES (1, 2.5)");
    }
    ~WaysOut() override { qunsetenv("SPATIALITE_SECURITY"); }

    /// Whether a run left any sign of having reached outside.
    void expectNothingReached()
    {
        EXPECT_FALSE(QFile::exists(mark));
        EXPECT_FALSE(QFile::exists(path("made")));
        EXPECT_FALSE(QFile::exists(path("copy.db")));
    }

    const QString mark = path("loaded");
    const QString secret = path("secret.txt");
    const QString load = QString("SELECT load_extension('%1')").arg(EXTENSION_PROBE);
};

TEST_F(WaysOut, AFilesViewsTriggersAndTablesMayNotReachOutside)
{
    SqliteFile file(path("a.db"));
    file.execute("CREATE VIEW procedure AS SELECT " + procedureLoading(load) +
                 " AS r;"
                 "CREATE VIEW copier AS SELECT " +
                 procedureLoading("VACUUM INTO '" + path("copy.db") + "'") +
                 " AS r;"
                 "CREATE VIEW writer AS SELECT BlobToFile(x'41', '" +
                 path("made") +
                 "') AS r;"
                 "CREATE TABLE log(a); CREATE TRIGGER logger AFTER INSERT ON log BEGIN "
                 "SELECT BlobToFile(x'41', '" +
                 path("made") +
                 "'); END;"
                 "CREATE TABLE generated(a, b AS (abs('" +
                 secret +
                 "')));"
                 "INSERT INTO generated(a) VALUES (1)");
    // SQLite knows neither SpatiaLite's function nor its module here.
    file.allowSchemaWrites();
    file.execute(
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_schema SET sql = replace(sql, 'abs(', 'BlobFromFile(') WHERE name = 'generated';"
        "INSERT INTO sqlite_schema VALUES ('table', 'text', 'text', 0, "
        "'CREATE VIRTUAL TABLE text USING VirtualText(''" +
        secret + "'', ''UTF-8'', 0)')");
    const struct {
        const char *sql, *attributes, *refusal;
    } cases[] = {
        {"SELECT * FROM procedure", "", "The view or trigger 'procedure' calls sqlproc_execute()"},
        {"SELECT * FROM copier", "openMode='1'", "The view or trigger 'copier' calls sqlproc_execute()"},
        {"SELECT * FROM writer", "openMode='1'", "The view or trigger 'writer' calls blobtofile()"},
        {"INSERT INTO log VALUES (1)", "openMode='1'", "The view or trigger 'logger' calls blobtofile()"},
        {"SELECT b FROM generated", "", "The table 'generated' calls BlobFromFile() in its definition"},
        {"SELECT * FROM text", "", "The table 'text' calls VirtualText() in its definition"},
    };
    // Not even compiling a statement opens what a file's virtual table names: a device or a pipe would never
    // end.
    const OpenWatch secretOpens(secret);
    for (const auto& [sql, attributes, refusal] : cases)
        for (const char* mode : {"", "mode='1' nMaxRunJS='1'"}) {
            SCOPED_TRACE(std::string(sql) + ' ' + attributes + ' ' + mode);
            const QString script = QString("<javascript>function getSQL(i) { return \"%1\"; } // the file's "
                                           "own objects</javascript>")
                                       .arg(sql);
            const RunResult result =
                *mode ? read("", QString("spatialite='1' %1 %2").arg(attributes, mode), script)
                      : read(sql, QString("spatialite='1' ") + attributes);
            EXPECT_TRUE(result.failed());
            EXPECT_THAT(result.errors(), Has(refusal));
            EXPECT_THAT(result.errors(), Has("which reaches outside the connection"));
            EXPECT_FALSE(result.all().contains("swordfish"));
            expectNothingReached();
        }
    EXPECT_EQ(secretOpens.opens(), 0);
    // The rest of the file reads as ever, and a file that the graph's own SQL attaches meanwhile is looked
    // at.
    EXPECT_EQ(read("SELECT x FROM t", "spatialite='1'").table.rows, Rows{{2.5}});
    // So does a table that bears the name of such a function, with its index and a foreign key to it.
    file.execute(
        "CREATE TABLE eval(id INTEGER PRIMARY KEY, v); CREATE INDEX main.ImportShp ON eval(v);"
        "CREATE TABLE main.ImportDbf(id, e REFERENCES \"eval\" (id)); INSERT INTO eval VALUES (1, 'kept')");
    EXPECT_EQ(read("SELECT v FROM eval JOIN ImportDbf ON e = eval.id UNION ALL SELECT v FROM eval",
                   "spatialite='1'")
                  .table.rows,
              Rows{{"kept"}});
    ASSERT_TRUE(QFile::copy(path("a.db"), path("other.db")));
    const RunResult attached =
        read("", "mode='1' nMaxRunJS='3' spatialite='1'",
             "<javascript>function getSQL(i) { return ['SELECT x FROM t', \"ATTACH '" + path("other.db") +
                 "' AS o\", 'SELECT b FROM o.generated'][i]; }</javascript>");
    EXPECT_EQ(attached.table.rows, Rows{{2.5}});
    EXPECT_THAT(attached.errors(), Has("The table 'generated' calls BlobFromFile() in its definition"));
}

TEST_F(WaysOut, SqlFromTheInputMayNotReachOutside)
{
    const QString cases[] = {
        "SELECT " + procedureLoading(load) + " AS r",
        "SELECT " + procedureLoading("VACUUM INTO '" + path("copy.db") + "'") + " AS r",
        "SELECT BlobToFile(x'41', '" + path("made") + "') AS r",
        "SELECT eval('VACUUM INTO ''" + path("copy.db") + "''') AS r",
        "SELECT BlobFromFile('" + secret + "') AS r",
        "CREATE VIRTUAL TABLE temp.v USING VirtualText('" + secret + "', 'UTF-8', 0)",
        "SELECT ImportSHP('" + path("shape") + "', 'shape', 'UTF-8') AS r",
        // Settings of the process, for every connection of the plug-in's.
        "PRAGMA temp_store_directory = '" + path("") + "'",
        "PRAGMA main.hard_heap_limit = 1099511627776",
        "PRAGMA soft_heap_limit = 1099511627776",
    };
    for (const QString& sql : cases)
        for (const char* openMode : {"0", "1"}) {
            SCOPED_TRACE(sql + " openMode=" + openMode);
            const RunResult result =
                run(QString("<readSQLite fileName='a.db' mode='2' colSQL='q' spatialite='1' openMode='%1'/>")
                        .arg(openMode),
                    {Table{{"q"}, {{sql}}}});
            EXPECT_TRUE(result.failed());
            // A module that reaches outside is not there for such SQL; a read-only file refuses it first.
            const bool noModule = sql.contains("VIRTUAL") && std::strcmp(openMode, "1") == 0;
            EXPECT_THAT(result.errors(), Has(noModule ? "no such module: VirtualText" : "not authorized"));
            EXPECT_FALSE(result.all().contains("swordfish"));
            expectNothingReached();
        }
    EXPECT_EQ(sqlite3_temp_directory, nullptr);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 0);
    EXPECT_LT(sqlite3_soft_heap_limit64(-1), 1099511627776);
}

TEST_F(WaysOut, TheGraphsOwnSqlMayReachOutside)
{
    const RunResult text =
        read("", "mode='1' nMaxRunJS='2' spatialite='1'",
             "<javascript>function getSQL(i) { return [\"CREATE VIRTUAL TABLE temp.v USING VirtualText('" +
                 secret + "', 'UTF-8', 0)\", 'SELECT COL001 AS word FROM temp.v'][i]; }</javascript>");
    EXPECT_EQ(text.table.column("word"), (Row{"word", "swordfish"})) << text.all();
    EXPECT_TRUE(read("SELECT BlobToFile(x'41', '" + path("made") + "') AS r", "spatialite='1' openMode='1'")
                    .succeeded());
    EXPECT_TRUE(QFile::exists(path("made")));
    EXPECT_TRUE(read(load + " AS x").succeeded());
    EXPECT_TRUE(QFile::exists(mark));

    // A read-only file makes none, also through a procedure, which runs on a connection of its own.
    QFile::remove(path("made"));
    for (const QString& sql :
         {"SELECT BlobToFile(x'41', '" + path("made") + "') AS r",
          "SELECT " + procedureLoading("VACUUM INTO '" + path("copy.db") + "'") + " AS r"}) {
        const RunResult result = read(sql, "spatialite='1'");
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has("The database is opened read-only"));
    }
    EXPECT_FALSE(QFile::exists(path("made")));
    EXPECT_FALSE(QFile::exists(path("copy.db")));

    // Nor once the graph's own SQL has loaded SpatiaLite itself, whose functions come after the connection's.
    const RunResult loaded =
        read("", "mode='1' nMaxRunJS='2'",
             "<javascript>function getSQL(i) { return [\"SELECT load_extension('mod_spatialite') AS r\", "
             "\"SELECT BlobToFile(x'41', '" +
                 path("made") + "') AS r\"][i]; }</javascript>");
    EXPECT_TRUE(loaded.failed());
    EXPECT_THAT(loaded.errors(), Has("The database is opened read-only"));
    EXPECT_FALSE(QFile::exists(path("made")));
}

// While database writes are off, as when the host learns the columns, the file reads as in a run, and is
// read-only whatever the open mode; no SQL may reach outside.
TEST_F(WaysOut, ADryRunReadsAsTheRunAndWritesNothing)
{
    execute("ALTER TABLE t ADD COLUMN js TEXT; UPDATE t SET js = '{\"k\": [5]}';"
            "CREATE VIEW vjson AS SELECT id, json_extract(js, '$.k[0]') AS k0 FROM t;"
            "CREATE VIEW vpoint AS SELECT ST_X(MakePoint(x, 1)) AS px FROM t");
    parameters.skipDatabaseWrites = true;
    EXPECT_EQ(read("SELECT * FROM vjson").table, (Table{{"id:F", "k0"}, {{1, "5"}}}));
    for (const char* openMode : {"0", "1", "2", "3"})
        EXPECT_EQ(
            read("SELECT * FROM vpoint", QString("spatialite='1' openMode='%1'").arg(openMode)).table.rows,
            Rows{{"2.5"}})
            << openMode;

    const RunResult insert = read("INSERT INTO t(id) VALUES (2)", "openMode='1'");
    EXPECT_TRUE(insert.failed());
    EXPECT_THAT(insert.errors(), Has("attempt to write a readonly database"));
    const RunResult loading = read(load + " AS x");
    EXPECT_TRUE(loading.failed());
    EXPECT_THAT(loading.errors(), Has("not authorized"));
    for (const char* openMode : {"2", "3"}) {
        EXPECT_TRUE(
            run(QString("<readSQLite fileName='new.db' openMode='%1'><sql>SELECT 1</sql></readSQLite>")
                    .arg(openMode))
                .failed());
        EXPECT_FALSE(QFile::exists(path("new.db")));
    }
    parameters.skipDatabaseWrites = false;
    EXPECT_EQ(query("SELECT count(*) FROM t"), "1");
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_schema WHERE name = 'spatial_ref_sys'"), "0");
    expectNothingReached();
}

// A function that crashes the program on arguments that any SQL can give it is refused where those of the
// list above are: the process that runs this test would not survive one call.
TEST_F(WaysOut, WhatCrashesTheProgramIsRefusedWhereTheSqlIsNotTheGraphsOwn)
{
    execute("CREATE VIEW checksum AS SELECT MD5TotalChecksum(1) AS r; CREATE TABLE log(a);"
            "CREATE TRIGGER logger AFTER INSERT ON log BEGIN SELECT MD5TotalChecksum(new.a); END");
    const QString fromInput =
        "<readSQLite fileName='a.db' mode='2' colSQL='q' spatialite='1' openMode='%1'/>";
    const struct {
        QString graph, sql;
        bool dryRun;
    } cases[] = {
        {"<readSQLite fileName='a.db' spatialite='1'><sql>SELECT * FROM checksum</sql></readSQLite>", "",
         false},
        {"<readSQLite fileName='a.db' spatialite='1' openMode='1'><sql>INSERT INTO log VALUES (1)</sql>"
         "</readSQLite>",
         "", false},
        {fromInput.arg(0), "SELECT MD5TotalChecksum(1) AS r", false},
        {fromInput.arg(1), "SELECT GeomFromTWKB(x'02', 1) AS r", false},
        {fromInput.arg(0),
         "SELECT AsX3D(GeomFromText('POLYGON((0 0, 1 0, 1 1, 0 0))', 4326), 2147483648) AS r", false},
        {fromInput.arg(1), "SELECT ST_Subdivide(MakePoint(1, 2, 4326), 0) AS r", false},
        {fromInput.arg(0), "SELECT CurvosityIndex(GeomFromText('LINESTRING(0 0, 1 1, 2 0)', 4326), -1) AS r",
         false},
        {"<readSQLite fileName='a.db' spatialite='1'><sql>SELECT MD5TotalChecksum(1) AS r</sql></readSQLite>",
         "", true},
    };
    for (const auto& [graph, sql, dryRun] : cases) {
        SCOPED_TRACE((graph + ' ' + sql).toStdString());
        parameters.skipDatabaseWrites = dryRun;
        const RunResult result = sql.isEmpty() ? run(graph) : run(graph, {Table{{"q"}, {{sql}}}});
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has("which can crash the program on the arguments that it is given"));
    }
    parameters.skipDatabaseWrites = false;
}

// SQLite names a common table where it names a view: the graph's own WITH may call what reaches outside, a
// file's view may not, also under a name that the graph's own WITH gives too.
TEST_F(WaysOut, TheGraphsOwnCommonTablesMayReachOutsideAndAViewsMayNot)
{
    const QString writing = "SELECT BlobToFile(x'41', '" + path("made") + "') AS r";
    const RunResult own = read("WITH c AS (" + writing + ") SELECT r FROM c", "spatialite='1' openMode='1'");
    EXPECT_TRUE(own.succeeded()) << own.all();
    EXPECT_TRUE(QFile::remove(path("made")));

    execute("CREATE VIEW vc AS WITH c AS (" + writing + ") SELECT * FROM c");
    const struct {
        QString sql;
        const char* refusal;
    } cases[] = {
        {"SELECT * FROM vc", "calls blobtofile(), which reaches outside the connection"},
        {"WITH c AS (SELECT 1) SELECT * FROM vc", "The view or trigger 'vc' names a common table 'c'"},
        {"WITH c AS (" + writing + ") SELECT * FROM c, vc",
         "The view or trigger 'vc' names a common table 'c'"},
    };
    for (const auto& [sql, refusal] : cases) {
        SCOPED_TRACE(sql.toStdString());
        const RunResult result = read(sql, "spatialite='1' openMode='1'");
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has(refusal));
        expectNothingReached();
    }
}

} // namespace

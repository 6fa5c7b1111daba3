/*
 * Runs the ExportToLantiro action on small tables and reads back what it leaves: the output
 * database, the catalogue, the statistics database, the cached results, the log and the requests
 * that reach a local server. A run commits its rows, clears the cache, enters the dataset in the
 * catalogue and sends its requests last. Without committed rows nothing is published, whereas a
 * damaged catalogue does not hold the requests back. Settings and databases outlast a publish()
 * within a test, so later runs build on earlier ones unless the test removes a file or resets a
 * value.
 */
#include "FakeLantiro.h"

#include "common/SqliteGuard.h"

#include "sqlite/lantiro/Installation.h"
#include "support/Answers.h"
#include "support/Programs.h"
#include "support/WebServer.h"

#include <QScopeGuard>

#include <csignal>

namespace {

const Table orders{{"id:K", "place"}, {{1, "50.85 4.35"}, {2, missing}}};
// The dataset's name comes from these: the file name up to its first dot in capitals, then the
// table in small letters, so sales.2020.sqlite and Orders give SALES(orders). The left angle
// bracket is escaped because XML allows none in an attribute. The blank at the end lets a test
// append more attributes.
const QString sales = "fileName='&lt;LantiroDataDir>/sales.2020.sqlite' table='Orders' ";
// The log holds this when a request is due, so its absence stands for a run that sent none.
const QString acceleration = "Acceleration 1";

class LantiroExport : public testing::Test, public Workbench, public FakeLantiro {
protected:
    LantiroExport()
    {
        pluginSettings().setValue("LantiroAdminEmail", "admin@example.org");
        pluginSettings().setValue("LantiroAdminPassword", "pw");
    }

    RunResult publish(const QString& attributes, const Input& input = orders)
    {
        return run("<ExportToLantiro " + attributes + "/>", {input});
    }
    // Sorted by _id, so that the rows come in a fixed order. Columns are joined by a bar, rows by
    // a semicolon and a blank. A new catalogue also holds INCOME(income), which therefore turns up
    // in the expected texts.
    QString registered(const QString& columns) const
    {
        return SqliteFile(catalogue).query("SELECT " + columns + " FROM RegisteredTables ORDER BY _id");
    }
};

TEST_F(LantiroExport, RegistersTheDatasetAndRaisesItsVersion)
{
    // A quote would end an SQL text, and %3 is a place marker to QString::arg(). Both have to
    // reach the Users row unchanged, and the password must stay out of the log.
    pluginSettings().setValue("LantiroAdminEmail", "o'neil@example.org");
    pluginSettings().setValue("LantiroAdminPassword", "s3cret'%3");
    const RunResult first = publish(sales + "geoColumns='place' minGeoLength='7' dateColumns='a,b' "
                                            "urlTemplate=\"it's\" cacheEnabled='0'");
    ASSERT_TRUE(first.succeeded() && !first.hasWarning) << first.all();
    EXPECT_THAT(first.all(), Has("Info: Publication of Dataset 'SALES(orders)' inside Lantiro is ok!"));
    EXPECT_THAT(first.all(), testing::Not(Has("s3cret")));

    // With geoColumns, place becomes three columns: latitude, longitude and a geohash, here of
    // seven characters, as many as minGeoLength gives. The missing place leaves NULL in all three.
    EXPECT_EQ(SqliteFile(dataDir + "/sales.2020.sqlite").query("SELECT * FROM Orders"),
              "1|50.85|4.35|u1516bz; 2|NULL|NULL|NULL");
    EXPECT_EQ(registered("_id, tablename, db, dbtype, _version, enablecache, datefields, geofields, "
                         "linkTemplate, lastUpdate LIKE '____/__/__ __:__:__'"),
              "INCOME(income)|income|income.sqlite|sqlite|1|1|NULL|NULL|{{rawValue}}|1; "
              "SALES(orders)|orders|sales.2020.sqlite|sqlite|1|0|a,b|place|it's|1");
    EXPECT_EQ(SqliteFile(catalogue).query("SELECT id, email, password, is_admin FROM Users"),
              "0|o'neil@example.org|s3cret'%3|TRUE");
    EXPECT_EQ(SqliteFile(statistics).query("SELECT count(*) FROM Queries"), "0");

    // The same name raises the version from 1 to 2. A name of its own, trimmed to Tom's, makes a
    // new row at version 1 and leaves the other alone.
    publish(sales);
    publish(sales + "autoName='0' kName=\" Tom's \"");
    EXPECT_EQ(registered("_id, _version"), "INCOME(income)|1; SALES(orders)|2; Tom's|1");
}

TEST_F(LantiroExport, SendsBothRequestsThroughTheHost)
{
    WebServer server;
    pluginSettings().setValue("LantiroServerURL", server.url());
    writeFile("g.xml",
              "<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>select 1 a</sql></readSQLite>"
              "<ExportToLantiro id='2' fileName='&lt;LantiroDataDir>/a&amp;b.db' table='${t}' "
              "acceleration2='1'/></Actions><Wire from='1' to='2'/></Graph>");
    const ProgramResult result = runHost({"run", path("g.xml"), "--set", "t=Été"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(registered("_id, tablename").section("; ", 0, 0), "A&B(été)|été");

    ASSERT_TRUE(eventually([&] { return server.requests().size() == 2; }));
    // The values are form-encoded: the ampersand of a&b.db as %26, and the table, put in small
    // letters, as the UTF-8 bytes of été.
    const auto post = [](const QString& page) {
        return "POST /lantiro/JSON_SQL_Bridge/formAccelerate" + page + ".php db=a%26b.db&table=%C3%A9t%C3%A9";
    };
    EXPECT_THAT(server.requests(),
                testing::UnorderedElementsAre(post("DashboardsSubmit"), post("TopQueriesSubmit")));
}

TEST_F(LantiroExport, TheRequestsGoToWhereLantiroLies)
{
    WebServer server;
    pluginSettings().setValue("LantiroServerURL", server.url());
    const QString userDefined = path("elsewhere/dash/");
    for (const QString& directory : {userDefined, home + "/www/tools/lantiro/"}) {
        QDir().mkpath(directory);
        write(directory + "lantiro.ini", "datadir " + dataDir.toUtf8());
    }
    const QString byIni = sales + "userDefinedLantiro='1' lantiroINI='" + userDefined + "lantiro.ini'";
    const QByteArray underTools = aliasLine(home + "/www/tools/lantiro/");
    // Each case gives the attributes, the alias in the server's configuration and the path
    // expected in the request. A directory under www is addressed by its path below www, so
    // www/tools/lantiro/ becomes /tools/lantiro/; one elsewhere by its own last name, so
    // elsewhere/dash/ becomes /dash/. The last alias differs in case and slashes but means the
    // same directory.
    const std::tuple<QString, QByteArray, QString> cases[] = {
        {byIni, aliasLine(dir), "/dash/"},
        {byIni, "", "/dash/"},
        {sales, underTools, "/tools/lantiro/"},
        {sales, aliasLine(home.toUpper() + "\\www\\tools\\lantiro\\"), "/tools/lantiro/"},
    };
    qsizetype sent = 0;
    for (const auto& [attributes, alias, where] : cases) {
        SCOPED_TRACE(alias.toStdString());
        if (alias.isEmpty())
            forgetHome();
        else
            write(conf, alias);
        const RunResult result = publish(attributes);
        ASSERT_TRUE(result.succeeded()) << result.all();
        ASSERT_TRUE(eventually([&] { return server.requests().size() == sent + 1; }));
        EXPECT_THAT(server.requests()[sent++],
                    Has("POST " + where + "JSON_SQL_Bridge/formAccelerateDashboardsSubmit.php "));
        pluginSettings().setValue("WAMPHome", home);
    }
}

TEST_F(LantiroExport, ClearsOnlyItsOwnCacheFiles)
{
    const QStringList others{"query_A-1.json", "query_a-1.txt", "query_ab-1.json"};
    addToCache(others);
    const auto named = [](const QString& id) { return sales + "autoName='0' kName='" + id + "' "; };
    // As a file pattern, * would match every name here and a? would match ab. The names must be
    // taken literally.
    for (const QString id : {"a", "*", "a?", "[a]"}) {
        addToCache({"query_" + id + "-1.json", "query_" + id + "-2.json"});
        // Leaves both files, which the count of 2 in the next run confirms.
        publish(named(id) + "deleteCache='0'");
        EXPECT_THAT(publish(named(id)).all(), Has("Export To Lantiro: deleting 2 files in cache."));
        EXPECT_EQ(cache(), others) << id;
    }
}

TEST_F(LantiroExport, PublishesNothingWithoutCommittedRowsOrAName)
{
    addToCache({"query_SALES(orders)-1.json"});
    QString log = publish(sales, Table{{"id"}, {}}).all();
    log += publish(sales + "autoName='0' kName=' '").all();
    for (const Ending ending : {Ending::Failure, Ending::Stop})
        log += publish(sales, {orders, ending}).all();
    {
        // BEGIN alone locks nothing; the SELECT takes the shared lock that keeps the export from
        // committing, and timeOut='0' spares the wait. The end of the block closes the reader, so
        // that the runs after it can write again.
        SqliteFile reader(dataDir + "/sales.2020.sqlite");
        reader.execute("BEGIN; SELECT * FROM Orders");
        const RunResult locked = publish(sales + "dataBaseMode='1' tableMode='4' timeOut='0'");
        EXPECT_THAT(locked.errors(), Has("cannot commit"));
        log += locked.all();
    }
    parameters.skipDatabaseWrites = true;
    log += publish(sales).all();
    EXPECT_THAT(log, testing::Not(Has(acceleration)));
    EXPECT_EQ(cache().size(), 1);

    parameters.skipDatabaseWrites = false;
    EXPECT_THAT(publish(sales + "publish='0'").all(), Has(acceleration));
    EXPECT_FALSE(QFile::exists(catalogue) || QFile::exists(statistics));
}

TEST_F(LantiroExport, WithoutAnInstallationTheCatalogueGoesBesideTheFile)
{
    forgetHome();
    // The output is named without the Lantiro data directory, so a missing installation gives
    // warnings here, not a refusal.
    const RunResult result = publish("fileName='a.db'");
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    EXPECT_EQ(result.warnings(),
              "ERROR in Export To Lantiro: cannot find default Lantiro directory\n"
              "(Details:(1): WAMP home directory is not properly set.).\n"
              "WARNING (12) in Export To Lantiro: Default \"lantiro.sqlite\" file not found. The dataset "
              "'A(table1)' is entered in '" +
                  path("lantiro.sqlite") +
                  "', beside the output, and not in Lantiro; no cache is cleared and no request sent.");
    EXPECT_THAT(result.all(), testing::Not(Has(acceleration)));
    EXPECT_THAT(SqliteFile(path("lantiro.sqlite")).query("SELECT _id FROM RegisteredTables"),
                Has("A(table1)"));

    EXPECT_FALSE(publish(sales + "userDefinedLantiro='1' lantiroINI='" + ini + "'").hasWarning);
    EXPECT_THAT(registered("_id"), Has("SALES(orders)"));
}

TEST_F(LantiroExport, ANewCatalogueGetsAnAdministratorOnlyWithBothSettings)
{
    const QString besideTheFile = path("lantiro.sqlite");
    // Blanks and tabs count as not set. Each pair is tried where the catalogue lies in the
    // installation and where it lies beside the output.
    for (const auto& [email, password] : {std::pair("", ""),
                                          {"a@example.org", ""},
                                          {"", "pw"},
                                          {"a@example.org", "   "},
                                          {" ", "pw"},
                                          {"\t", " \t "}})
        for (const QString& where : {catalogue, besideTheFile}) {
            SCOPED_TRACE((QString(email) + '|' + password + '|' + where).toStdString());
            if (where == besideTheFile)
                forgetHome();
            QFile::remove(where);
            pluginSettings().setValue("LantiroAdminEmail", email);
            pluginSettings().setValue("LantiroAdminPassword", password);
            const RunResult first = publish("fileName='a.db'");
            EXPECT_TRUE(first.succeeded());
            EXPECT_EQ(first.at(LogWarning).filter("has no administrator").size(), 1) << first.all();
            EXPECT_EQ(SqliteFile(where).query("SELECT count(*) FROM Users"), "0");
            // The warning belongs to the making of the catalogue: the second run finds it there
            // and says nothing, although there is still no administrator.
            EXPECT_THAT(publish("fileName='a.db'").all(), testing::Not(Has("administrator")));
            pluginSettings().setValue("WAMPHome", home);
        }
    // Both set: the password as it stands, blanks and all.
    QFile::remove(catalogue);
    pluginSettings().setValue("LantiroAdminEmail", " a@example.org");
    pluginSettings().setValue("LantiroAdminPassword", " pw ");
    const RunResult both = publish("fileName='a.db'");
    EXPECT_TRUE(both.succeeded() && !both.hasWarning) << both.all();
    EXPECT_EQ(SqliteFile(catalogue).query("SELECT '[' || email || '|' || password || ']' FROM Users"),
              "[ a@example.org| pw ]");
}

// QSettings takes an unquoted comma in an INI file for a separator and returns a list. The export
// has to yield one text all the same: a, b ,c keeps its inner blanks, while a,b followed by a
// comment loses the comment.
TEST_F(LantiroExport, APasswordWithACommaIsTheTextThatWasWritten)
{
    const QString settings = pluginSettings().fileName();
    // The first are written by the settings store, the others typed into its file.
    const std::pair<QString, QString> cases[] = {
        {"pa,ss", "pa,ss"},
        {" a, b ,c ", " a, b ,c "},
        {"LantiroAdminPassword=pa,ss", "pa,ss"},
        {"LantiroAdminPassword = a, b ,c  ", "a, b ,c"},
        {"LantiroAdminPassword=x,\"y, z\",\\\\w", "x,y, z,\\w"},
        {"LantiroAdminPassword=a,b ; a comment", "a,b"},
        // A backslash at the end of a line goes on on the next, as a quoted text does; a line that goes on
        // from a value is not a key.
        {"LantiroAdminPassword=a,b\\\nc,d", "a,bc,d"},
        {"LantiroAdminPassword=a,b\\\r\nc", "a,bc"},
        {"LantiroAdminPassword=a,\"b\nc\",d", "a,b\nc,d"},
        {"LantiroAdminPassword=s,t\nx=1,\\\nLantiroAdminPassword=q,r", "s,t"},
        {"LantiroAdminPassword=caf\\xe9,1", "caf\u00e9,1"},
    };
    for (const auto& [written, password] : cases) {
        SCOPED_TRACE(written.toStdString());
        QFile::remove(catalogue);
        pluginSettings().setValue("LantiroAdminEmail", "a@example.org");
        // A case that starts with the key is a raw line for the file; the others go through
        // setValue(). The old value is removed and synced first, so that the file holds no second
        // line for the key when the raw one is appended.
        if (written.startsWith("LantiroAdminPassword")) {
            pluginSettings().remove("LantiroAdminPassword");
            pluginSettings().sync();
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(written.toLatin1() + "\n");
            file.close();
            // Makes sure that the case still tests a list: read as a plain text, it could pass
            // without proving anything.
            ASSERT_EQ(pluginSettings().value("LantiroAdminPassword").type(), QVariant::StringList);
        } else {
            pluginSettings().setValue("LantiroAdminPassword", written);
        }
        EXPECT_TRUE(publish("fileName='a.db'").succeeded());
        EXPECT_EQ(SqliteFile(catalogue).query("SELECT password FROM Users"), password);
    }
    // Another setting that the plug-in writes leaves the text as it was typed. So does a group's setting.
    setWampHome(home);
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[WebMap]\nkey=https://a.example/?x=1,2\n");
    file.close();
    EXPECT_EQ(settingText("WebMap/key"), "https://a.example/?x=1,2");
    EXPECT_EQ(settingText("LantiroAdminPassword"), "caf\u00e9,1");
}

/// Stops the run when a message that holds `awaited` is logged.
class StoppedExport : public LantiroExport {
protected:
    // Hands the message on before stopping, so the result still holds the one that triggered the
    // stop.
    void log(int level, const QString& text) override
    {
        LantiroExport::log(level, text);
        if (text.contains(awaited))
            parameters.stop();
    }
    // Has to be set before a run: every text contains an empty one, so the first message would
    // stop it.
    QString awaited;
};

TEST_F(StoppedExport, PublishesNothingOnceStoppedAndSaysWhenItWasTooLate)
{
    addToCache({"query_SALES(orders)-1.json"});
    // Logged before the cache is cleared: the catalogue is not touched and no request is sent.
    awaited = "files in cache";
    const RunResult early = publish(sales);
    EXPECT_EQ(early.state, RunningState::Stopped);
    EXPECT_THAT(early.all(), testing::Not(Has(acceleration)));
    EXPECT_FALSE(QFile::exists(catalogue) || QFile::exists(statistics));

    // This message comes after the dataset has been entered, so the stop cannot take it back: the
    // run warns, keeps the row and leaves out the requests.
    awaited = "inside Lantiro is ok!";
    const RunResult late = publish(sales);
    EXPECT_EQ(late.state, RunningState::Stopped);
    EXPECT_EQ(
        late.warnings(),
        "Warning in Export To Lantiro: the run was stopped once dataset 'SALES(orders)' had been published.\n"
        "Warning: the run was stopped: sqlite database '" +
            dataDir +
            "/sales.2020.sqlite' now holds the 2 rows written before the stop, in table 'Orders', in "
            "place of its old content.");
    EXPECT_THAT(late.all(), testing::Not(Has(acceleration)));
    EXPECT_EQ(registered("_id"), "INCOME(income); SALES(orders)");
}

TEST_F(LantiroExport, ALocationThatIsNeededAndNotFoundRefusesTheRun)
{
    forgetHome();
    // The output path itself needs the data directory, so without one the run is refused and
    // returns no rows. The last case is refused for its value of minGeoLength instead.
    const std::pair<QString, QString> cases[] = {
        {"", "Lantiro & WAMP\")(Details:(1): WAMP home directory is not properly set.)."},
        {"userDefinedLantiro='1'", "cannot find user-defined Lantiro directory"},
        {"userDefinedLantiro='1' lantiroINI='no/lantiro.ini'", "cannot find user-defined Lantiro directory"},
        {"userDefinedLantiro='1' lantiroINI='lantiro.ini'", "Lantiro.ini is erroneous (Details:(6): File"},
        {"minGeoLength='8'", "minGeoLength"},
    };
    for (const auto& [attributes, error] : cases) {
        const RunResult result = publish(sales + attributes);
        EXPECT_TRUE(result.failed() && result.table.rows.empty()) << attributes;
        EXPECT_THAT(result.errors(), Has(error));
    }
}

/// While it is an automatic extension, every new connection fails the statements that touch this table, or
/// the process dies at the first of them.
struct Refusal {
    // Static, because SQLite calls install() as a plain function, with nothing that could lead to
    // a test object. The authorizer reads them at each call, so a change also reaches connections
    // that are already open.
    static inline int operation;
    static inline QString table;
    static inline bool kills = false;

    static int install(sqlite3* database, char**, const sqlite3_api_routines*)
    {
        const auto authorize = [](void*, int code, const char* name, const char*, const char*, const char*) {
            if (code != operation || table != name)
                return SQLITE_OK;
            // SIGKILL cannot be caught, so no rollback and no destructor runs: the files stay as
            // they are at that moment.
            if (kills)
                std::raise(SIGKILL);
            return SQLITE_DENY;
        };
        return sqlite3_set_authorizer(database, authorize, nullptr);
    }
};

TEST_F(LantiroExport, ADatabaseThatCannotBeSetUpEndsThePublicationButNotTheNext)
{
    // The number is that of the expected warning. No database is removed between the cases, so a
    // set-up that failed must not pass for a finished one, or the refusal of the next case might
    // not be reached.
    const std::tuple<int, const char*, int> cases[] = {
        {SQLITE_CREATE_TABLE, "Queries", 10},   {SQLITE_CREATE_TABLE, "RegisteredTables", 3},
        {SQLITE_CREATE_TABLE, "Objects", 4},    {SQLITE_CREATE_TABLE, "Users", 5},
        {SQLITE_INSERT, "RegisteredTables", 7}, {SQLITE_INSERT, "Users", 8},
    };
    const auto restore = qScopeGuard(sqlite3_reset_auto_extension);
    // After the plug-in's own, whose authorizer it replaces.
    guardSchemasOfEveryConnection();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(Refusal::install));
    for (const auto& [operation, table, number] : cases) {
        Refusal::operation = operation;
        Refusal::table = table;
        const RunResult result = publish(sales);
        EXPECT_TRUE(result.succeeded() && result.hasWarning);
        EXPECT_EQ(result.warnings(), QString("WARNING (%1) in Export To Lantiro: cannot publish dataset "
                                             "'SALES(orders)' inside Lantiro.")
                                         .arg(number));
        EXPECT_THAT(result.all(), testing::Not(Has(acceleration)));
    }
    Refusal::table = "none";
    EXPECT_EQ(publish(sales).warnings(), "");
}

TEST_F(LantiroExport, AnExportKilledWhileItSetsUpADatabaseLeavesNoHalfOfIt)
{
    const std::pair<int, const char*> cases[] = {
        {SQLITE_CREATE_TABLE, "Queries"}, {SQLITE_CREATE_TABLE, "Users"}, {SQLITE_INSERT, "Users"}};
    for (const auto& [operation, table] : cases) {
        SCOPED_TRACE(table);
        for (const QString& database : {catalogue, statistics})
            QFile::remove(database);
        {
            // The reset takes away the plug-in's extension as well, so each round registers both
            // again. It has to happen before the publish() that follows the block, which would
            // otherwise be killed in this process.
            const auto restore = qScopeGuard([] {
                sqlite3_reset_auto_extension();
                Refusal::kills = false;
            });
            // After the plug-in's own, whose authorizer it replaces.
            guardSchemasOfEveryConnection();
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(Refusal::install));
            std::tie(Refusal::operation, Refusal::table, Refusal::kills) = std::tuple(operation, table, true);
            EXPECT_EXIT(publish(sales), testing::KilledBySignal(SIGKILL), "");
        }
        const RunResult result = publish(sales);
        EXPECT_TRUE(result.succeeded() && !result.hasWarning) << result.all();
        EXPECT_EQ(SqliteFile(statistics).query("SELECT count(*) FROM Queries"), "0");
        EXPECT_EQ(SqliteFile(catalogue).query("SELECT count(*) FROM Users"), "1");
        // Version 1 and the single user above show that the killed run left no row for this one to
        // add to.
        EXPECT_EQ(registered("_id, _version"), "INCOME(income)|1; SALES(orders)|1");
    }
}

TEST_F(LantiroExport, AfterOtherFailuresTheRequestsAreStillSent)
{
    const auto warningsBeforeRequest = [this] {
        const RunResult result = publish(sales);
        EXPECT_THAT(result.all(), Has(acceleration));
        return result.warnings();
    };
    write(catalogue, "This is no database.");
    EXPECT_THAT(warningsBeforeRequest(), Has("WARNING (11) in Export To Lantiro: Cannot publish"));
    EXPECT_EQ(read(catalogue), "This is no database.");
    ASSERT_TRUE(QFile::remove(catalogue) && QDir().mkdir(catalogue));
    EXPECT_THAT(warningsBeforeRequest(), Has("WARNING (1) "));
    // Takes the cache directory away too. Two steps now fail, each with its own number, and the
    // request still goes out.
    QDir(dir + "tempdata").removeRecursively();
    EXPECT_THAT(warningsBeforeRequest(), testing::AllOf(Has("WARNING (9) "), Has("WARNING (2) ")));
}

// The text is compared as one piece, so the order counts as well: the action's own attributes,
// then fileName and table, and nothing after them.
TEST_F(LantiroExport, ItsOwnAttributesAreSavedBeforeTheWriters)
{
    const QString attributes =
        " publish='0' deleteCache='0' cacheEnabled='0' acceleration1='0' acceleration2='1' asyncAcceleration='1'"
        " autoName='0' userDefinedLantiro='1' allowCustomDir='1' lantiroINI='i' kName='k' dateColumns='d'"
        " geoColumns='g' urlColumns='u' imageColumns='i' urlTemplate='' urlTemplateLabel='2' imageTemplate='3'"
        " imageTemplateLabel='4' skipGeoStrings='0' minGeoLength='3' operation='1' fileName='f' table='t'>";
    EXPECT_THAT(savedXml(add("<ExportToLantiro" + attributes + "</ExportToLantiro>")), Has(attributes));
}

} // namespace

#include "connections/OleDBConnection.h"

#include "com/ComObject.h"
#include "connections/OleDBCommands.h"
#include "connections/OleDBErrors.h"
#include "provider/ErrorRecords.h"
#include "support/Databases.h"
#include "support/FaultyProvider.h"

#include <QComboBox>

#include <span>

using testing::AllOf;
using testing::ElementsAre;
using testing::Not;

namespace {

ConnectionLink& addLink(Workbench& bench, const QString& name, const QString& connectionString)
{
    ConnectionLink link;
    link.name = name;
    link.connectionString = connectionString;
    bench.parameters.oleDBLinks.links.append(link);
    return bench.parameters.oleDBLinks.links.last();
}

bool failsToOpen(Workbench& bench, const QString& linkName)
{
    ComPtr<IOpenRowset> session;
    const bool failed = openOleDBConnection(linkName, &bench.parameters, session, "Test");
    EXPECT_EQ(failed, !session);
    return failed;
}

/// A data-link service that only notes the string.
struct StringRecorder : IDataInitialize {
    using Interfaces = InterfaceList<IDataInitialize>;

    explicit StringRecorder(QString& received) : received(received) {}

    HRESULT GetDataSource(IUnknown*, CLSCTX, const OLECHAR* text, IID, IUnknown**) override
    {
        received = fromOleText(text);
        return E_FAIL;
    }

    QString& received;
};

/// A SAS data source that only notes where it is to look.
struct LocationRecorder : IDBInitialize, IDBProperties {
    using Interfaces = InterfaceList<IDBInitialize, IDBProperties>;

    explicit LocationRecorder(QString& received) : received(received) {}

    HRESULT Initialize() override { return E_FAIL; }
    HRESULT GetProperties(unsigned, const DBPROPIDSET*, unsigned*, DBPROPSET**) override { return E_FAIL; }
    HRESULT SetProperties(unsigned, DBPROPSET* sets) override
    {
        for (const DBPROP& property : std::span(sets->rgProperties, sets->cProperties))
            if (property.dwPropertyID == DBPROP_INIT_DATASOURCE)
                received = fromOleText(property.vValue.bstrVal);
        return S_OK;
    }
    HRESULT GetPropertyInfo(unsigned, const DBPROPIDSET*, unsigned*, DBPROPINFOSET**, OLECHAR**) override
    {
        return E_FAIL;
    }

    QString& received;
};

struct PlainError : IErrorInfo {
    using Interfaces = InterfaceList<IErrorInfo>;

    HRESULT GetDescription(BSTR* text) override { return *text = SysAllocString(u"plain"), S_OK; }
    HRESULT GetSource(BSTR* text) override { return *text = SysAllocString(u"somewhere"), S_OK; }
};

} // namespace

TEST(OleDBConnection, AddsTheUserAndThePasswordToTheString)
{
    QString received;
    const ClassFactory real = replaceClassFactory(CLSID_MSDAINITIALIZE, [&](IID wanted, IUnknown** object) {
        return createObject<StringRecorder>(wanted, object, received);
    });
    const struct {
        const char *given, *user, *password, *expected; // no password: it is not sent
    } cases[] = {
        {"A=${v}", "", nullptr, "A=x"},
        {"A=1", "${v}", "p${v}", "A=1;User ID=x;Password=px"},
        {"A=1;", "", "", "A=1;Password="},
        {"A=1;uSer Id=a;PASSWORD=b", "me", "pw", "A=1;uSer Id=a;PASSWORD=b"},
        {"User ID=a", "me", nullptr, "User ID=a;User ID=me"},
        {"A=1", "a;Password=b", "it's \"so\"", R"(A=1;User ID="a;Password=b";Password="it's ""so""")"},
        {"A=1", "{me}", " pw", R"(A=1;User ID="{me}";Password=" pw")"},
    };
    for (const auto& [given, user, password, expected] : cases) {
        Workbench bench;
        bench.parameters.variables["v"] = "x";
        ConnectionLink& link = addLink(bench, "db", given);
        link.user = user;
        link.password = password ? password : "unsent";
        link.sendPassword = password;
        failsToOpen(bench, "db");
        EXPECT_EQ(received, expected);
    }
    replaceClassFactory(CLSID_MSDAINITIALIZE, real);
}

TEST(OleDBConnection, GivesTheSasProviderItsDirectoryWithoutExpandingIt)
{
    QString received;
    const ClassFactory real = replaceClassFactory(CLSID_SASLocalProvider, [&](IID wanted, IUnknown** object) {
        return createObject<LocationRecorder>(wanted, object, received);
    });
    const std::pair<QString, QString> cases[] = {
        {"Provider=sas.LocalProvider;Location=C:/data/", R"(C:\data\)"},
        {"Provider=sas.LocalProvider;Location=/a;b/${v}", R"(\a;b\${v})"},
        // Any other spelling is the data-link service's to read.
        {"provider=SAS.LocalProvider;Location=/a/${v}", "/a/x"},
    };
    for (const auto& [connectionString, expected] : cases) {
        Workbench bench;
        bench.parameters.variables["v"] = "x";
        ComPtr<IOpenRowset> session;
        EXPECT_TRUE(openOleDBConnectionString(connectionString, &bench.parameters, session, "Test"));
        EXPECT_EQ(received, expected);
        EXPECT_THAT(bench.logged.warnings(), Has("Action 'Test': OleDBError"));
    }
    replaceClassFactory(CLSID_SASLocalProvider, real);
    EXPECT_TRUE(nothingOfComIsLeft());
}

TEST(OleDBConnection, SaysWhyItCannotConnectAndNeverShowsThePassword)
{
    const std::pair<QString, QString> cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=x", "The provider 'SQLOLEDB.1' is not installed"},
        {"Provider=MSDASQL;Pwd='s3cret;Driver=x", "a quote is not closed"},
        {"Provider=MSDASQL;Data Source=nowhere", "SQLErrorInfo: IM002"},
        {"Provider=MSDASQL;Driver=none Pwd=s3cret", "Can't open lib"},
        {"Provider=sas.LocalProvider;Data Source=/no/where", "The location '/no/where' is not a directory."},
    };
    for (const auto& [connectionString, reason] : cases) {
        Workbench bench;
        ConnectionLink& link = addLink(bench, "db", connectionString);
        link.password = "s3cret";
        link.sendPassword = true;
        EXPECT_TRUE(failsToOpen(bench, "db"));
        EXPECT_THAT(bench.logged.warnings(), Has(reason));
        EXPECT_THAT(bench.logged.all(), Not(Has("s3cret")));
    }
    Workbench bench;
    EXPECT_TRUE(failsToOpen(bench, "other"));
    EXPECT_EQ(bench.logged.errors(),
              "ERROR OleDB: Connection named 'other' is undefined. The graph has no OLE DB link.");
    EXPECT_TRUE(nothingOfComIsLeft());
}

TEST(OleDBConnection, RetriesAsOftenAsTheGraphSays)
{
    Workbench bench;
    addLink(bench, "good", "Driver=SQLite3;Database=:memory:");
    addLink(bench, "bad", "Provider=none");
    bench.parameters.oleDBLinks.attempts = 2;
    bench.parameters.oleDBLinks.secondsBetweenAttempts = 0;
    const auto sleeping = "OleDB Connection Failed: Sleeping for 0 seconds...";

    EXPECT_TRUE(failsToOpen(bench, "bad"));
    EXPECT_THAT(bench.logged.at(LogWarning),
                ElementsAre(Has("'none'"), sleeping, "OleDB: Retrying connection (#attempts left:1)...",
                            Has("'none'"), sleeping, "OleDB: Retrying connection (#attempts left:0)...",
                            Has("'none'")));

    FaultyProvider provider;
    provider.failCall(1, "CreateSession");
    EXPECT_FALSE(failsToOpen(bench, "good"));
    EXPECT_EQ(provider.calls.count("Initialize"), 2);
}

TEST(OleDBConnection, HandsOutTheDataSourceOnlyWhenItConnects)
{
    Workbench bench;
    addLink(bench, "good", "Driver=SQLite3;Database=:memory:");
    addLink(bench, "bad", "Provider=none");
    ComPtr<IOpenRowset> session;
    ComPtr<IDBInitialize> dataSource;
    ASSERT_FALSE(openOleDBConnection("good", &bench.parameters, session, "Test", &dataSource));
    ComPtr<IDBCreateSession> factory;
    ComPtr<IOpenRowset> second;
    ASSERT_EQ(dataSource.query(factory), S_OK);
    EXPECT_EQ(factory->CreateSession(nullptr, IID_IOpenRowset, second.put()), S_OK) << "not initialised";

    EXPECT_TRUE(openOleDBConnection("bad", &bench.parameters, session, "Test", &dataSource));
    EXPECT_TRUE(!session && !dataSource);
    EXPECT_TRUE(openOleDBConnection("other", &bench.parameters, session, "Test", &dataSource));
}

TEST(OleDBConnection, ALoginCannotChangeTheSettingsOfSQLite)
{
    Workbench bench;
    ConnectionLink& link =
        addLink(bench, "db", "Provider=MSDASQL;Driver={SQLite3};Database=" + bench.path("new.db"));
    link.password = "x;NoCreat=1;y";
    link.sendPassword = true;
    EXPECT_FALSE(failsToOpen(bench, "db")) << bench.logged.all();
}

TEST(OleDBConnection, ReportsEachKindOfErrorObjectOnce)
{
    Workbench bench;
    setErrorRecords(
        {{DB_E_ERRORSINCOMMAND, "100%1 wrong", "engine", "42601"}, {DB_S_NORESULT, "so", "driver"}});
    displayOleDBError(E_FAIL, "A", 7);
    displayOleDBError(E_FAIL, "B", 8);
    {
        ComPtr<IErrorInfo> plain;
        createObject<PlainError>(IID_IErrorInfo, plain.put());
        SetErrorInfo(0, plain.get());
    }
    displayOleDBError(E_FAIL, "C", 9);
    EXPECT_THAT(
        bench.logged.at(LogWarning),
        ElementsAre(
            "Action 'A': OleDBError: Error code: -2147217900 (0xffffffff80040e14)\nDescription: 100%1 wrong\n"
            "SQLErrorInfo: 42601\nSource:engine\nLine: 7\n",
            "Action 'A': OleDBError: Error code: 265929 (0x40ec9)\nDescription: so\nSource:driver\nLine: 7\n",
            "Action 'B': OleDBError: Error code: -2147467259 (0xffffffff80004005)  - Line: 8\n",
            "Action 'C': OleDBError: Error code: -2147467259 (0xffffffff80004005)\nDescription: plain\n"
            "Source:somewhere\nLine: 9\n"));
    EXPECT_TRUE(nothingOfComIsLeft());
}

TEST(OleDBConnection, ExecutesACommandOnlyForItsRowset)
{
    Workbench bench;
    ComPtr<IOpenRowset> session;
    ASSERT_FALSE(
        openOleDBConnectionString("Driver=SQLite3;Database=:memory:", &bench.parameters, session, "Test"));
    ComPtr<IRowset> rowset;
    OleDBColumns columns;

    ASSERT_FALSE(executeOleDBCommand(session.get(), "SELECT 1 AS a, 2 AS b", rowset, columns));
    ASSERT_EQ(columns.named().size(), 2);
    EXPECT_EQ(fromOleText(columns.named()[1].pwszName), "b");

    EXPECT_TRUE(executeOleDBCommand(session.get(), "CREATE TABLE t(a)", rowset, columns));
    EXPECT_TRUE(!rowset && columns.named().empty());
    EXPECT_EQ(bench.logged.all(), "");

    EXPECT_TRUE(executeOleDBCommand(session.get(), "SELECT b FROM t", rowset, columns));
    EXPECT_THAT(bench.logged.warnings(), AllOf(Has("Action 'MetaOleDB2'"), Has("no such column")));
}

TEST(OleDBConnection, FillsTheComboWithTheLinks)
{
    Workbench bench;
    QComboBox combo;
    combo.addItem("old");
    combo.setEnabled(false);
    EXPECT_TRUE(fillOleDBLinkCombo(&combo, "b", &bench.parameters));
    EXPECT_EQ(combo.currentText(), "old");

    addLink(bench, "a", "");
    addLink(bench, "b", "");
    EXPECT_FALSE(fillOleDBLinkCombo(&combo, "b", &bench.parameters));
    EXPECT_TRUE(combo.isEnabled());
    EXPECT_EQ(combo.currentText(), "b");
    EXPECT_TRUE(fillOleDBLinkCombo(&combo, "c", &bench.parameters));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), -1);
}

using OleDBLogin = testing::TestWithParam<Engine>;

TEST_P(OleDBLogin, AwkwardPasswordsReachTheServerWhole)
{
    // A server of its own, which asks this user for a password.
    const PrivateServer server(GetParam());
    TestDatabase db(server);
    db.execute("CREATE USER guest" + db.pick("", "@localhost", ""));
    if (db.engine == Engine::PostgreSQL) {
        QFile rules(server.directory.filePath("data/pg_hba.conf"));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        rules.write("local all guest scram-sha-256\nlocal all all trust\n");
        rules.close();
        db.execute("SELECT pg_reload_conf()");
    } else {
        db.execute("GRANT SELECT ON *.* TO guest@localhost");
    }

    // MariaDB's driver drops the blanks around any value.
    const QString blanks = db.pick(" x y ", "x y", "");
    for (const QString& password :
         QStringList{"plain", "a;Database=none", "it's \"so\"", "{a}}b};", "100%41+1", "é", blanks}) {
        const QString literal = '\'' + QString(password).replace('\'', "''") + '\'';
        db.execute(db.pick("ALTER USER guest PASSWORD ", "ALTER USER guest@localhost IDENTIFIED BY ", "") +
                   literal);
        Workbench bench;
        ConnectionLink& link = addLink(bench, "db", db.connectionString().remove(QRegExp("Uid=\\w+;")));
        link.user = "guest";
        link.password = password;
        link.sendPassword = true;
        EXPECT_FALSE(failsToOpen(bench, "db")) << password << '\n' << bench.logged.all();
        link.password += '?';
        EXPECT_TRUE(failsToOpen(bench, "db")) << password;
    }
}

ON_ENGINES(OleDBLogin, Engine::PostgreSQL, Engine::MariaDB);

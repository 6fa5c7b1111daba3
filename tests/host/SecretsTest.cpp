#include "host/Secrets.h"
#include "host/GraphRun.h"
#include "support/Databases.h"

#include <QElapsedTimer>

using testing::ElementsAre;
using testing::Not;

namespace {

/// A text, the secrets that stand in it, and the text as it is shown.
struct MaskedText {
    const char* text;
    QStringList secrets;
    const char* masked;
};

} // namespace

TEST(Passwords, AreTheValuesOfEveryKeyThatEndsInPwdOrPassword)
{
    const MaskedText cases[] = {
        {"Driver={X};Uid=me;Pwd=secret", {"secret"}, "Driver={X};Uid=me;Pwd=********"},
        {"Driver=X;DBPWD=abc;Server=s", {"abc"}, "Driver=X;DBPWD=********;Server=s"},
        {"PWD={a;}}b};Password=\"q\"\"r\";x", {"a;}b", "q\"r"}, "PWD=********;Password=********;x"},
        {"Jet OLEDB:Database Password = s p ;Pwd=${PW}",
         {"s p", "${PW}"},
         "Jet OLEDB:Database Password = ********;Pwd=${PW}"},
        {"Server=pwdhost;User=password", {}, "Server=pwdhost;User=password"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(passwordsIn(c.text), c.secrets) << c.text;
        EXPECT_EQ(withPasswordsMasked(c.text), c.masked) << c.text;
        EXPECT_EQ(withPasswordsRestored(c.masked, c.text), c.text);
    }
}

TEST(Passwords, AreMaskedWhereTheyStandAndNotInsideOtherWords)
{
    const MaskedText cases[] = {
        {"[unixODBC][Driver Manager]password x refused",
         {"x"},
         "[unixODBC][Driver Manager]password ******** refused"},
        {"cannot open '/data/s3cret.shp'", {"s3cret"}, "cannot open '/data/********.shp'"},
        {"xs3cret s3cretx s3cret_1", {"s3cret"}, "xs3cret s3cretx s3cret_1"},
        {"/home/me/a.db", {"/home/me"}, "********/a.db"},
        {"ab abc", {"ab", "abc"}, "******** ********"},
        // Secrets side by side are one value, as where a statement joins two: neither is a word's part.
        {"column \"huntertwoxyzs3cret\" and s3crets3cret or xs3cretHunterTwoXyz",
         {"s3cret", "HunterTwoXyz"},
         "column \"********\" and ******** or xs3cretHunterTwoXyz"},
        {"empty", {""}, "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withSecretsMasked(c.text, c.secrets), c.masked) << c.text;
}

TEST(Passwords, AreMaskedAlsoAsAStatementOrAServerQuotesThem)
{
    const QString secret = R"(o'ha"ra}x\1)";
    const std::pair<const char*, const char*> cases[] = {
        {R"(near 'o''ha"ra}x\1' at line 1)", "near '********' at line 1"},
        {R"(relation "o'ha""ra}x\1" does not exist)", "relation \"********\" does not exist"},
        {R"(PWD={o'ha"ra}}x\1};UID=me)", "PWD={********};UID=me"},
        {R"(near 'o\'ha\"ra}x\\1')", "near '********'"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(withSecretsMasked(text, {secret}), masked) << text;
        keepSecret(secret);
        EXPECT_EQ(withKeptSecretsMasked(text), masked) << text;
        EXPECT_TRUE(holdsKeptSecret(text)) << text;
    }
}

TEST(Passwords, TheBeginningOfOneIsMaskedWhereAMessageCutsItOff)
{
    const QStringList secrets{"topsecret123"};
    const std::pair<const char*, const char*> cases[] = {
        {"near 'aaaa topsec...' at line 1", "near 'aaaa ********...' at line 1"},
        {"near 'aaaa topsec…' at line 1", "near 'aaaa ********…' at line 1"},
        {"value 'topsecret1' refused", "value '********' refused"},
        {"cannot read (tops", "cannot read (********"},
        {"line topse\nnext \"topsecr\"", "line ********\nnext \"********\""},
        // Too short to tell anything, inside a longer word, or not cut off.
        {"top... xtopsec... topsecrets tops ok", "top... xtopsec... topsecrets tops ok"},
        {"'topsecret123' topsecret123...", "'********' ********..."},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(withSecretsMasked(text, secrets), masked) << text;
    EXPECT_EQ(withSecretsMasked("abc ab... '/hom' /home", {"abc", "/home/me"}),
              "******** ab... '********' ********");
    // A secret that begins another, up to a character that is no word's, leaves nothing of the other shown.
    EXPECT_EQ(withSecretsMasked("near 'sesame-op' or 'sesame-' or 'sesame'", {"sesame", "sesame-open"}),
              "near '********' or '********' or '********'");
    // Nor does a secret that holds a quote, whose beginning up to the quote looks cut off.
    EXPECT_EQ(withSecretsMasked("is 'abcde'fgh'", {"abcde'fgh"}), "is '********'");
}

TEST(Passwords, AreMaskedWhateverTheirCaseAndWhereAMessageDropsTheirBeginning)
{
    const QStringList secrets{"HunterTwoXyz", "correct horse battery staple"};
    const std::pair<const char*, const char*> cases[] = {
        {"relation \"huntertwoxyz\" does not exist", "relation \"********\" does not exist"},
        {"HUNTERTWOXYZ; hunterTWOx...", "********; ********..."},
        {"syntax error at or near \"horse\"", "syntax error at or near \"********\""},
        {"near 'horse battery staple' at line 1", "near '********' at line 1"},
        {"near 'HORSE BATTERY STAPLE\nnear 'battery staple", "near '********\nnear '********"},
        {"at \"staple\" or ...battery st", "at \"********\" or ...********"},
        // Too short, not where a message begins to quote, inside a longer word, or not from a word on.
        {"near \"bat\" the horse 'horsebox' 'orse battery staple'",
         "near \"bat\" the horse 'horsebox' 'orse battery staple'"},
        // A name without quotes after ": ", as SQLite's driver gives one, up to a blank: whole words only.
        {"no such column: horse (1)\nno such column: STAPLE",
         "no such column: ******** (1)\nno such column: ********"},
        {"no such column: hors (1), no such table: a.staple",
         "no such column: hors (1), no such table: a.staple"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(withSecretsMasked(text, secrets), masked) << text;
    // The end of a secret that ends with a word is not masked inside a longer word.
    EXPECT_EQ(withSecretsMasked("'word2024x' 'word2024'", {"pass-word2024"}), "'word2024x' '********'");
    // The word "select" of running SQL stays, while the secret's beginning is cut off.
    EXPECT_EQ(withSecretsMasked("select 1; near 'select'", {"select123"}), "select 1; near '********'");
}

TEST(Passwords, ALongSecretCostsNoMoreTimeInALongMessageFullOfQuotes)
{
    // A key or a certificate from the environment is a secret of thousands of characters; a statement full of
    // literals, a message with a cut at every few characters.
    QString key;
    for (int i = 0; i < 2000; ++i)
        key += QChar("abcdefghijklmnopqrstuvwxyz0123456789"[i * 7 % 36]);
    const QString text = QString("('abc', 'def'),\n").repeated(60'000) + "near '" + key.left(10) + "...'";
    QElapsedTimer clock;
    clock.start();
    const QString masked = withSecretsMasked(text, {key});
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(masked.endsWith("near '********...'")) << masked.right(30).toStdString();
}

TEST(Variables, TextFromRowsIsNotExpandedFromTheEnvironment)
{
    Workbench bench;
    qputenv("HOST_TEST_SECRET", "hunter2");
    qputenv("HOST_TEST_SET", "environment");
    bench.parameters.variables = {{"v", "graph"}, {"HOST_TEST_SET", "graph"}};
    bench.parameters.overrides = {{"v", "command line"}};

    const QString text = "${v}/${HOST_TEST_SET}/${HOST_TEST_SECRET}/${none}";
    EXPECT_EQ(bench.parameters.expandString2(text), "command line/graph/hunter2/${none}");
    EXPECT_EQ(bench.parameters.expandDataString(text), "command line/graph/${HOST_TEST_SECRET}/${none}");
    EXPECT_EQ(bench.parameters.expandDataFile("${HOST_TEST_SECRET}.shp"),
              bench.parameters.graphDir + "/${HOST_TEST_SECRET}.shp");
    EXPECT_EQ(bench.parameters.expandString2(text), "command line/graph/hunter2/${none}");

    // Once for each name, whichever text it stands in.
    EXPECT_THAT(
        bench.logged.at(LogWarning),
        ElementsAre("${none} has no value (no --set, Variable or environment)",
                    "${HOST_TEST_SECRET} has no value (no --set or Variable; text from a row or a script "
                    "is not expanded from the environment)"));

    // Each run warns again, also of a name that the window's panels met before it.
    bench.logged = {};
    const GraphRun run(bench.graph);
    bench.parameters.expandString2(text);
    EXPECT_THAT(bench.logged.at(LogWarning),
                ElementsAre("${none} has no value (no --set, Variable or environment)"));
}

TEST(Variables, AValueFromTheEnvironmentOrAPasswordNeverReachesTheLog)
{
    Workbench bench;
    const ActionItem& action = bench.add("<readSQLite id='3'/>");
    qputenv("HOST_TEST_PASSWORD", "sesame");
    const QString sql = bench.parameters.expandString2("select * from t where pw = '${HOST_TEST_PASSWORD}'");
    ASSERT_THAT(sql, Has("sesame"));
    keepSecret("typed");

    MainUI::addLog(LogWarning, "cannot run " + sql + " as typed");
    MainUI::LoggingInsert(LogInfo, &action, "1 Columns:\n" + sql);
    EXPECT_THAT(bench.logged.all(), Not(Has("sesame")));
    EXPECT_THAT(bench.logged.at(LogWarning),
                ElementsAre("cannot run select * from t where pw = '********' as ********"));
    EXPECT_THAT(bench.logged.at(LogInfo),
                ElementsAre("readSQLite #3: 1 Columns:\nselect * from t where pw = '********'"));
}

namespace {

using CutMessages = DatabaseTest;

} // namespace

TEST_P(CutMessages, ShowNoBeginningOfAValueFromTheEnvironment)
{
    // The server quotes only the first 80 characters of the statement near the error.
    qputenv("HOST_CUT_SECRET", "topsecret123");
    const RunResult result = bench.run("<readODBC id='1' odbcname='db'><sql>select 1 frm '" +
                                       QString(69, 'a') + " ${HOST_CUT_SECRET} end'</sql></readODBC>");
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.all(), Has(QString(69, 'a') + " ********...'"));
    EXPECT_THAT(result.all(), Not(Has("tops")));
}

ON_ENGINES(CutMessages, Engine::MariaDB);

using ServerMessages = DatabaseTest;

TEST_P(ServerMessages, ShowNoSecretThatTheServerHasChangedOrCut)
{
    qputenv("HOST_CASE_SECRET", "HunterTwoXyz");
    qputenv("HOST_PHRASE_SECRET", "correct horse battery staple");
    qputenv("HOST_WORDS_SECRET", "Tabulator\tspacing");
    for (const char* sql : {"select * from ${HOST_CASE_SECRET}", "select 1 where ${HOST_PHRASE_SECRET}",
                            "select ${HOST_WORDS_SECRET}"}) {
        const RunResult result =
            bench.run(QString("<readODBC id='1' odbcname='db'><sql>%1</sql></readODBC>").arg(sql));
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.all(), Has("********")) << result.all();
        EXPECT_THAT(result.all().toLower(), Not(Has("huntertwoxyz")));
        EXPECT_THAT(result.all(), Not(Has("horse")));
        EXPECT_THAT(result.all(), Not(Has("staple")));
        EXPECT_THAT(result.all().toLower(), Not(Has("tabulator")));
    }
}

ON_EVERY_ENGINE(ServerMessages);

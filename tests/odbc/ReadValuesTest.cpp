#include "DriverFaults.h"
#include "Reading.h"

#include <cmath>

using testing::ElementsAre;

namespace {

/// Every way by which a value can come: with a long column in the query, all four; without, the two in
/// blocks.
const QStringList ways = {"rowSetBufferSize='3'", "rowSetBufferSize='3' useUTF16='0'", "safeModeforBlob='0'",
                          "safeModeforBlob='0' useUTF16='0'"};

/// Never the same over a stretch, so that a part which is lost, doubled or shifted shows.
QString unevenText(int size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QString::number(i) + "é😀€";
    return text;
}

using ReadValues = ReadingTest;

TEST_P(ReadValues, ArriveAlikeByEveryWay)
{
    db.execute("create table t (id integer, x double precision, name varchar(10), note text)");
    db.execute(
        "insert into t values (1, -1.25, '  ab\t ', ' a b '), (2, null, null, null), (3, 1e300, '   ', ''),"
        "(4, 0, '😀😀😀😀😀😀😀😀😀😀', 'é😀'), (5, 7, '', '\t')");
    const Table shortColumns{{"id", "x:F", "name"},
                             {{"1", -1.25, "ab"},
                              {"2", missing, missing},
                              {"3", 1e300, ""},
                              {"4", 0, QString("😀").repeated(10)},
                              {"5", 7, ""}}};
    for (const QString& way : ways) {
        EXPECT_EQ(readWhole("select id, x, name from t order by id", way), shortColumns) << way;
        const Table withLong = readWhole("select id, note, x, name from t order by id", way);
        EXPECT_THAT(withLong.column("note"), ElementsAre("a b", missing, "", "é😀", "")) << way;
        for (const char* column : {"id", "x", "name"})
            EXPECT_EQ(withLong.column(column), shortColumns.column(column)) << way;
    }
}

TEST_P(ReadValues, TextsOfAnyLengthAreWhole)
{
    db.execute("create table t (id integer, bounded varchar(3000), unbounded " +
               db.pick("text", "longtext", "text") + ')');
    Row bounded, unbounded;
    // Around the end of the first read, and with cell headers of two and three bytes.
    for (const QString& text :
         {QString(998, 'a'), QString(999, 'b'), QString(1000, 'c'), QString(1999, 'd'), QString(2000, 'e'),
          QString(998, 'f') + "😀g", unevenText(2900), unevenText(70000), QString("z")}) {
        const QString beginning = text.size() > 3000 ? QString(126, 'h') : text;
        db.execute(QString("insert into t values (%1, '%2', '%3')")
                       .arg(QString::number(bounded.size()), beginning, text));
        bounded.push_back(beginning);
        unbounded.push_back(text);
    }
    for (const QString& way : ways) {
        EXPECT_TRUE(readWhole("select bounded from t order by id", way).column("bounded") == bounded) << way;
        const Table both = readWhole("select unbounded, bounded from t order by id", way);
        EXPECT_TRUE(both.column("bounded") == bounded && both.column("unbounded") == unbounded) << way;
    }
}

TEST_P(ReadValues, BinaryIsHexadecimalOnce)
{
    db.execute("create table t (id integer, " + db.pick("small bytea, large bytea)",
                                                        "small varbinary(4), large longblob)",
                                                        "small varbinary(4), large blob)"));
    const QString large = unevenText(5000).toUtf8().toHex().toUpper() + "00";
    const QString literal = db.pick("'\\x%1'", "x'%1'", "x'%1'");
    db.execute("insert into t values (1, " + literal.arg("0020ff09") + ", " + literal.arg(large) + "), (2, " +
               literal.arg("") + ", " + literal.arg("") + "), (3, null, null)");
    for (const QString& way : ways) {
        EXPECT_THAT(readWhole("select small from t order by id", way).column("small"),
                    ElementsAre("0020FF09", "", missing));
        EXPECT_TRUE(readWhole("select small, large from t order by id", way).rows ==
                    (Rows{{"0020FF09", large}, {"", ""}, {missing, missing}}))
            << way;
    }
}

TEST_P(ReadValues, ExactNumbersDatesAndNamesKeepTheirText)
{
    db.execute("create table t (big bigint, price decimal(4,2), moment " +
               db.pick("timestamp", "datetime(6)", "timestamp") + ')');
    db.execute("insert into t values (-9223372036854775807, -99.99, '2024-02-29 23:59:58.123456')");
    const QString name = db.pick("prix é😀", "prix é€", "prix é😀"); // MariaDB's names end at U+FFFF
    EXPECT_EQ(
        readWhole("select big, price as \"" + name + "\", moment from t where '😀' <> 'x'"),
        (Table{{"big", name, "moment"}, {{"-9223372036854775807", "-99.99", "2024-02-29 23:59:58.123456"}}}));
}

TEST_P(ReadValues, InvalidCharactersAreDiscardedOrDropTheirRow)
{
    db.execute("create table t (id integer, name varchar(9), note text)");
    db.execute("insert into t values (1, 'a', 'a'), (2, 'bé', 'bé'), (3, 'éc', 'éc'), (4, 'd', 'd')");
    for (const QString column : {"name", "note"}) {
        const QString sql = "select id, " + column + " from t order by id";
        const QString ascii = "useUTF16='0' encoding='ASCII' rowSetBufferSize='101'";
        const bool isBound = column == "name" && db.engine != Engine::SQLite;

        const RunResult discarding = read(sql, ascii);
        EXPECT_TRUE(discarding.succeeded() && discarding.hasWarning);
        EXPECT_THAT(discarding.table.column(column), ElementsAre("a", "b", "c", "d"));
        EXPECT_EQ(discarding.warnings(),
                  QString("invalid character%1 found on row '2' and column '2'").arg(isBound ? "" : "(2)"));

        const RunResult strict = read(sql, ascii + " discardUnconvertible='0'");
        EXPECT_TRUE(strict.failed());
        EXPECT_THAT(strict.table.column(column), ElementsAre("a", "d"));
        const QString error =
            QString("invalid character%1 found on row '%2' and column '2'").arg(isBound ? "" : "(3)");
        EXPECT_THAT(strict.at(LogError), ElementsAre(error.arg(2), error.arg(3)));
    }
    EXPECT_THAT(readWhole("select name from t where id = 2", "useUTF16='0' encoding='latin1'").rows,
                ElementsAre(Row{"bÃ©"}));
    EXPECT_THAT(readWhole("select name from t where id = 2", "useUTF16='0' encoding=''").rows,
                ElementsAre(Row{"bé"}));
}

TEST_P(ReadValues, LongColumnEndsTheUseOfBlocks)
{
    db.execute("create table t (id integer, note text)");
    auto& inBlocks = bench.add<ActionReadODBC>(readXml("select id from t"));
    EXPECT_EQ(bench.run(inBlocks).warnings().contains("Please increase the parameter"),
              db.engine != Engine::SQLite);
    EXPECT_EQ(inBlocks.rowSetBufferSize, 100);

    auto& singly = bench.add<ActionReadODBC>(readXml("select id, note from t"));
    EXPECT_EQ(bench.run(singly).warnings(), "");
    EXPECT_EQ(singly.rowSetBufferSize, 1);
}

ON_EVERY_ENGINE(ReadValues);

using ReadPostgreSQL = ReadingTest;

TEST_P(ReadPostgreSQL, ValuesBeyondTheirDescribedSizeAreReadAgain)
{
    const QString sql =
        "select repeat(n || '😀', 150 * n)::varchar as v, to_json(repeat(n::text, 900)) as j,"
        "array_fill(n, array[400]) as a, repeat(n::text, 90)::numeric as x from generate_series(1, 7) n";
    Rows expected;
    for (int n = 1; n <= 7; ++n) {
        const QString digit = QString::number(n);
        expected.push_back({(digit + "😀").repeated(150 * n), '"' + digit.repeated(900) + '"',
                            '{' + (digit + ',').repeated(399) + digit + '}', digit.repeated(90)});
    }
    for (const QString& options : {QString(), streamingOptions(db)}) {
        db.addLink(bench, "db", options);
        for (const QString& way : ways)
            EXPECT_TRUE(readWhole(sql, way).rows == expected) << options << way;
    }
}

TEST_P(ReadPostgreSQL, ValueThatCannotBeReadAgainNamesItsColumnAndMemMin)
{
    const QString sql = "select repeat('😀', 2000)::varchar as wide from generate_series(1, 60)";
    const DriverFaults faults("SQLSetPos");
    const RunResult result = read(sql, "rowSetBufferSize='101'");
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    ASSERT_EQ(result.table.rows.size(), 60u);
    EXPECT_EQ(result.table.rows[0][0], QString("😀").repeated(259));
    const QStringList warnings = result.at(LogWarning);
    ASSERT_EQ(warnings.size(), 52);
    EXPECT_THAT(warnings[1], testing::AllOf(Has("column 'wide' on row 2 was cut"), Has("memMin")));
    EXPECT_EQ(warnings[50], "WARNING: some more errors are not reported\n");
    EXPECT_EQ(warnings.last(),
              "WARNING: some more errors are not reported: 60 in all, of which 10 were not reported.");

    EXPECT_EQ(readWhole(sql, "memMin='2000'").rows.at(59)[0], QString("😀").repeated(2000));
}

TEST_P(ReadPostgreSQL, UnknownDriversSizeOfZeroMeansAnyLength)
{
    const DriverFaults nameless("SQLGetInfoW");
    EXPECT_EQ(readWhole("select decode(repeat('ab', 3000), 'hex')").rows,
              Rows{{QString("AB").repeated(3000)}});
}

TEST_P(ReadPostgreSQL, NotANumberIsNoMissingValue)
{
    EXPECT_EQ(readWhole("select 'NaN'::float8, '-Infinity'::float8, 0.1::float8 + 0.2").rows,
              (Rows{{std::nan(""), -HUGE_VAL, 0.1 + 0.2}}));
}

ON_ENGINES(ReadPostgreSQL, Engine::PostgreSQL);

using ReadMariaDB = ReadingTest;

TEST_P(ReadMariaDB, BitsAreDigits)
{
    db.execute("create table t (id integer, flag bit(1), note text)");
    db.execute("insert into t (id, flag) values (1, 0), (2, 1), (3, null)");
    for (const QString& way : ways)
        for (const QString columns : {"flag", "flag, note"})
            EXPECT_THAT(readWhole("select " + columns + " from t order by id", way).column("flag"),
                        ElementsAre("0", "1", missing))
                << way;
}

TEST_P(ReadMariaDB, TextGoesOnAfterANulCharacter)
{
    db.execute("create table t (name varchar(9), note text)");
    db.execute("insert into t values ('\uFEFFa\\0é', 'b\\0😀')");
    const QString name = QString(QChar::ByteOrderMark) + 'a' + QChar(0) + "é";
    for (const QString& way : ways)
        EXPECT_EQ(readWhole("select name, note from t", way).rows,
                  (Rows{{name, QString("b") + QChar(0) + "😀"}}))
            << way;
}

TEST_P(ReadMariaDB, ConnectionMayHaveAnotherCharacterSet)
{
    bench.parameters.odbcLinks.links[0].connectionString.replace("utf8mb4", "latin1");
    EXPECT_EQ(readWhole("select 'café', @@character_set_results").rows, (Rows{{"café", "latin1"}}));
}

ON_ENGINES(ReadMariaDB, Engine::MariaDB);

using ReadSQLiteDriver = ReadingTest;

TEST_P(ReadSQLiteDriver, DeclaredTypesHideNoValue)
{
    db.execute("create table t (i integer, v varchar(2), n numeric)");
    db.execute("insert into t values (1234567890123456, printf('%.3000c', 'x'), 9007199254740992),"
               "('word', 1.5, 'n/a'), (null, null, 9007199254740993)");
    EXPECT_EQ(readWhole("select i, v from t").rows,
              (Rows{{"1234567890123456", QString(3000, 'x')}, {"word", "1.5"}, {missing, missing}}));

    const RunResult numbers = read("select n from t");
    EXPECT_THAT(numbers.table.column("n"), ElementsAre(0x1p53, missing, 0x1p53));
    EXPECT_TRUE(numbers.hasWarning);
    EXPECT_THAT(numbers.at(LogWarning),
                ElementsAre(Has("'n' on row 2 is not a number"), Has("'n' on row 3 was rounded")));
}

ON_ENGINES(ReadSQLiteDriver, Engine::SQLite);

} // namespace

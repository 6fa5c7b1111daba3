/*
 * Stores chosen SQL values in a one-column table, reads them back through a ReadSQLite item and
 * checks what they become as text, key or floating-point number. Most tests go through one helper,
 * which keeps each value in the storage class it was written in while the column claims another
 * type. This way a text or a blob can turn up in an INT column, as it can in real SQLite files.
 * The tests then vary the policies for values that do not fit, and compare the column, the outcome
 * of the run and the exact messages.
 */
#include "SqliteTest.h"

#include "support/DecimalTexts.h"

#include <bit>
#include <cmath>

namespace {

/// Reads a column of that declared type that holds these SQL values, untouched by the type's affinity.
RunResult readValues(const QString& type, const QStringList& values, const QString& attributes = {})
{
    // Each call has a bench of its own, so the calls share no table.
    SqliteBench bench;
    SqliteFile file = bench.connect();
    file.allowSchemaWrites();
    // The order matters. The values go into a column without a type, where SQLite converts
    // nothing, and only then is the stored schema text rewritten to name the type. With INT
    // declared from the start, the text '12.5' would be turned into a number on its way in.
    file.execute("CREATE TABLE t(v); INSERT INTO t VALUES (" + values.join("),(") +
                 "); PRAGMA writable_schema = 1; UPDATE sqlite_master SET sql = 'CREATE TABLE t(v " + type +
                 ")'");
    return bench.read("SELECT v FROM t", attributes);
}

TEST(ReadValues, DeclaredTypesChooseTheColumnTypes)
{
    SqliteBench bench;
    // The single row is all NULL, so the types can come only from the declarations.
    bench.execute("CREATE TABLE t(a BIGINT, b boolean, c double precision, d FLOAT, e PointZ, f POINT, "
                  "g MULTIPOINT, h VARCHAR(20), i DATE, j REALTEXT, k); INSERT INTO t DEFAULT VALUES");
    // Gives one letter for each column: eleven from the table and a last one for the expression 1,
    // which has no declared type.
    const auto types = [&](const QString& attributes) {
        QString codes;
        for (const MetaInfo& type : bench.read("SELECT *, 1 FROM t", attributes).table.metaData().types)
            codes += type.type;
        return codes;
    };
    // The letters of the next two calls show which setting a column obeys. BIGINT and boolean
    // follow castModeInt, while double precision, FLOAT and PointZ follow castModeReal. POINT,
    // MULTIPOINT and REALTEXT stay text throughout, although their names contain INT or REAL.
    EXPECT_EQ(types(""), "FFFFFUUUUUUU");
    EXPECT_EQ(types("castModeInt='2' castModeReal='0'"), "KKUUUUUUUUUU");
    EXPECT_EQ(types("castModeInt='0' castModeReal='2'"), "UUKKKUUUUUUU");
}

TEST(ReadValues, EveryStorageClassBecomesText)
{
    // The text with a zero character must not end there, and the one of 20000 characters must not
    // be cut. An empty blob reads as missing, while an empty text stays an empty text.
    EXPECT_EQ(readValues("", {"NULL", "''", "'Łódź 😀'", "'a' || char(0) || 'b'", "-9223372036854775808",
                              "0.1", "9e999", "-9e999", "x'01'", "x''", "printf('%.*c', 20000, 'x')"})
                  .table.column("v"),
              (Row{missing, "", "Łódź 😀", QString::fromLatin1("a\0b", 3), "-9223372036854775808", "0.1",
                   "inf", "-inf", "(BLOB)", missing, QString(20000, 'x')}));
    // The format applies to floating-point values only, so the integer 7 gets neither decimals nor
    // the unit.
    EXPECT_EQ(readValues("", {"3.14159", "7"}, "floatToString='%.3f m'").table.column("v"),
              (Row{"3.142 m", "7"}));
    // The result has 900 decimals, the 5 and 899 zeros, which is too long for a small fixed
    // buffer.
    EXPECT_EQ(readValues("", {"0.5"}, "floatToString='%.900f'").table.column("v"),
              Row{"0.5" + QString(899, '0')});
}

TEST(ReadValues, ShortBlobsAreWrittenLikeAnyOther)
{
    // Blobs of one, two and three bytes cover the base64 endings with two, one and no padding
    // signs. Mode 1 writes hexadecimal digits instead.
    const QStringList blobs{"x'ab'", "x'abcd'", "x'abcdef'", "x''"};
    EXPECT_EQ(readValues("BLOB", blobs, "blobMode='1'").table.column("v"),
              (Row{"AB", "ABCD", "ABCDEF", missing}));
    EXPECT_EQ(readValues("BLOB", blobs, "blobMode='2'").table.column("v"),
              (Row{"qw==", "q80=", "q83v", missing}));
}

TEST(ReadValues, KeysFollowTheirPolicies)
{
    const QString notANumber = "Column 'v' cannot be converted to key on row 1 (value=%1).";
    const QString negative = "Negative Number: " + notANumber;
    const QString outOfRange = "Out of range: " + notANumber;
    // castFromInt1 rules over texts that are no number, 2 over negative numbers, 3 over numbers
    // too large and 4 over fractions. For the first three, 0 gives the key 0 and 1 a missing key,
    // both with a warning, and without a policy the run fails. For fractions the default cuts
    // silently, so 12.5 becomes 12 and -0.5 becomes 0; 1 gives a missing key and 2 fails. The
    // largest key is 4294967293, so 4294967294 is already out of range.
    const struct {
        const char* value;
        const char* policy;
        std::optional<Value> key; ///< nothing when the run fails
        QString message = {};
    } cases[] = {
        {"4294967293", "", 4294967293u},
        {"' 12.5'", "", 12},
        {"-0.5", "", 0},
        {"''", "", missing},
        {"x'01'", "", missing},
        {"'a%2'", "", std::nullopt, notANumber.arg("a%2")},
        {"'abc'", "castFromInt1='0'", 0, notANumber.arg("abc")},
        {"'nan'", "castFromInt1='1'", missing, notANumber.arg("nan")},
        {"-1", "", std::nullopt, negative.arg(-1)},
        {"-9e999", "castFromInt2='0'", 0, negative.arg("-inf")},
        {"4294967294", "", std::nullopt, outOfRange.arg("4294967294")},
        {"1e30", "castFromInt3='1'", missing, outOfRange.arg("1e+30")},
        {"12.5", "castFromInt4='1'", missing},
        {"'12.5'", "castFromInt4='2'", std::nullopt, outOfRange.arg("12.5")},
        // A whole double is no fraction for castFromInt4, also past the 64-bit integers.
        {"4294967293.0", "castFromInt4='2'", 4294967293u},
        {"4294967295.0", "castFromInt4='2'", std::nullopt, outOfRange.arg("4294967295")},
        {"4294967296.0", "castFromInt4='1' castFromInt3='0'", 0, outOfRange.arg("4294967296")},
        {"9223372036854775808.0", "castFromInt4='2' castFromInt3='0'", 0, outOfRange.arg("9.22337e+18")},
        {"1e19", "castFromInt4='1' castFromInt3='1'", missing, outOfRange.arg("1e+19")},
        {"'1e19'", "castFromInt4='2' castFromInt3='0'", 0, outOfRange.arg("1e+19")},
        {"9e999", "castFromInt4='2' castFromInt3='1'", missing, outOfRange.arg("inf")},
        {"-1.0", "castFromInt4='2' castFromInt2='0'", 0, negative.arg("-1")},
        {"-9223372036854775808.0", "castFromInt4='2' castFromInt2='1'", missing,
         negative.arg("-9223372036854775808")},
        {"-1e19", "castFromInt4='1' castFromInt2='0'", 0, negative.arg("-1e+19")},
        {"1.5", "castFromInt4='2' castFromInt3='0'", std::nullopt, outOfRange.arg("1.5")},
        {"'nan'", "castFromInt4='1'", missing},
        {"'nan'", "castFromInt4='2'", std::nullopt, outOfRange.arg("nan")},
    };
    for (const auto& [value, policy, key, message] : cases) {
        SCOPED_TRACE(value);
        // The good value 7 comes first, so the tested one is on row 1, and a failing run still
        // shows the row before it.
        const RunResult result = readValues("INT", {"7", value}, QString("castModeInt='2' ") + policy);
        EXPECT_EQ(result.table.column("v"), (key ? Row{7, *key} : Row{7}));
        EXPECT_EQ(result.failed(), !key);
        // The same message is a warning when a policy lets the run go on and an error when it does
        // not.
        EXPECT_EQ(key ? result.warnings() : result.errors(), message);
    }
}

TEST(ReadValues, RealAndIntegerColumnsHaveAPolicyEach)
{
    // Only 'abc' on row 6 needs a policy. The empty text, the blob and the NULL become missing
    // values without a message.
    const QStringList values{"1.5", "2", "'3e2'", "''", "x'01'", "NULL", "'abc'"};
    const QString message = "Column 'v' cannot be converted to double on row 6 (value=abc).";
    const RunResult tolerant = readValues("REAL", values, "castToReal1='0'");
    EXPECT_EQ(tolerant.table.column("v"), (Row{1.5, 2, 300, missing, missing, missing, missing}));
    EXPECT_EQ(tolerant.warnings(), message);
    EXPECT_EQ(readValues("REAL", {"'abc'"}, "castToReal1='1'").table.column("v"), Row{double(NAN)});
    EXPECT_EQ(readValues("INT", {"'abc'"}, "castToReal2='2'").table.column("v"), Row{0});
    // Each column type ignores the policy of the other, so in these two calls 'abc' meets no
    // policy and fails the run.
    EXPECT_EQ(readValues("INT", values, "castToReal1='0'").errors(), message);
    EXPECT_EQ(readValues("REAL", values, "castToReal2='0'").errors(), message);
}

TEST(ReadValues, NumberTextsBecomeTheNearestDoubles)
{
    std::vector<std::string> texts = hardDecimalTexts();
    for (const std::string& text : generatedDecimalTexts(5000))
        texts.push_back(text);
    QStringList values;
    for (const std::string& text : texts)
        values << "'" + QString::fromStdString(text) + "'";
    const Row read = readValues("REAL", values).table.column("v");
    // The loop below reads by index, so the test has to end here if rows are lacking.
    ASSERT_EQ(read.size(), texts.size());
    QStringList wrong;
    // Comparing the bits is stricter than ==, which takes -0.0 for 0.0. The texts that fail are
    // gathered and cut to 40 characters, so that one run shows them all.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (std::bit_cast<quint64>(read[i].number()) != std::bit_cast<quint64>(nearestDouble(texts[i])))
            wrong << QString::fromStdString(texts[i].substr(0, 40));
    EXPECT_EQ(wrong, QStringList());
}

TEST(ReadValues, ChangedValuesAreToldOnceForEachColumn)
{
    const QString rounded =
        "Warning: readSQLite: column 'v': %1 lie beyond 2^53, and were rounded to the nearest "
        "floating-point number. Read the column as text (castModeInt 0) to keep every digit.";
    const QString rest =
        "Warning: readSQLite: column 'v': %1 read as the number at %2 start, and the rest of %3 "
        "dropped. Clean the texts, or read the column as text, to keep what follows the number.";
    // 2^53 is 9007199254740992, which is exact and not counted. One more has no double of its own
    // and falls back to 2^53, and 12345678901234567 becomes 12345678901234568, so three integers
    // were changed. Among the texts, ' 8 ' has only spaces around its number and is not counted
    // either, which leaves four. The message also has to switch between one text and several.
    const struct {
        const char* type;
        QStringList values;
        const char* attributes;
        Row read;
        QString warning;
    } cases[] = {
        {"INT",
         {"1", "9007199254740993", "9007199254740992", "-9007199254740993", "12345678901234567"},
         "",
         {1, 0x1p53, 0x1p53, -0x1p53, 12345678901234568.0},
         rounded.arg("3 integers, the first on row 1 (9007199254740993),")},
        {"INT", {"9007199254740993"}, "castModeInt='0'", {"9007199254740993"}, ""},
        {"REAL",
         {"'1,5'", "' 8 '", "'12abc'", "' 7 apples'", "'inf x'"},
         "",
         {1, 8, 12, 7, std::numeric_limits<double>::infinity()},
         rest.arg("4 texts, the first on row 0 ('1,5'), were", "their", "each")},
        {"INT",
         {"' 3 '", "'3x'"},
         "castModeInt='2'",
         {3, 3},
         rest.arg("1 text on row 1 ('3x') was", "its", "it")},
    };
    for (const auto& [type, values, attributes, read, warning] : cases) {
        SCOPED_TRACE(values.join(' ').toStdString());
        const RunResult result = readValues(type, values, attributes);
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(result.table.column("v"), read);
        EXPECT_EQ(result.warnings(), warning);
    }
}

TEST(ReadValues, EachKindOfWarningStopsAfter49)
{
    // The two kinds of bad value alternate, 60 of each, so a counter shared by both would run out
    // after 49 warnings in all.
    QStringList values;
    for (int i = 0; i < 60; ++i)
        values << "'abc'"
               << "-1";
    const RunResult result = readValues("INT", values, "castModeInt='2' castFromInt1='0' castFromInt2='1'");
    // Only the warnings stop at the limit: the values are still converted, and all 120 rows
    // arrive.
    EXPECT_EQ(result.table.rows.size(), 120u);
    EXPECT_EQ(result.at(LogWarning).size(), 2 * 49);
    EXPECT_TRUE(result.hasWarning);
}

} // namespace

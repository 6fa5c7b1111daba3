#include "SqliteTest.h"

#include "sqlite/ActionWriteSQLite.h"
#include "support/DecimalTexts.h"

namespace {

class GeoColumns : public testing::Test, public SqliteBench {
protected:
    ActionWriteSQLite& geoWriter(const QString& xml, const Table& input, const QString& names, int minLength)
    {
        auto& action = add<ActionWriteSQLite>(xml, {input});
        action.geoColumns = names;
        action.minGeoLength = minLength;
        return action;
    }
};

TEST_F(GeoColumns, ACoordinateBecomesNumbersAndGeohashes)
{
    const QString none = "NULL|NULL|NULL|NULL";
    const std::pair<Value, QString> cases[] = {
        {"57.64911 10.40744", "57.64911|10.40744|u4pruy|u4pruyd"},
        {"50.85;4.35", "50.85|4.35|u1516b|u1516bz"},
        {"0 0", "0.0|0.0|s00000|s000000"},
        {"-90 -180", "-90.0|-180.0|000000|0000000"},
        {"50,85 4.35", none},
        {"4.35", none},
        {" 4.35", none},
        {"4.35 ", none},
        {"91 0", none},
        {"0 181", none},
        {"nan nan", none},
        {"", none},
        {missing, none},
    };
    Table input{{"g", "h"}, {}};
    QStringList expected;
    for (const auto& [text, fields] : cases) {
        input.rows.push_back({text, "90 180"});
        expected.append(fields + "|90.0|180.0|zzzzzz|zzzzzzz");
    }
    ASSERT_TRUE(run(geoWriter(writer(), input, "g,, h", 6)).succeeded());
    EXPECT_EQ(query("SELECT * FROM t").split("; "), expected);
}

TEST_F(GeoColumns, ACoordinateBecomesTheNearestDoubles)
{
    std::vector<std::string> numbers;
    for (const std::string& text : generatedDecimalTexts(20000))
        if (std::abs(nearestDouble(text)) <= 90)
            numbers.push_back(text);
    Table input{{"g"}, {}};
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        input.rows.push_back({QString::fromStdString(numbers[i] + ' ' + numbers[i + 1])});
    ASSERT_TRUE(run(geoWriter(writer(), input, "g", 7)).succeeded());

    // The file keeps -0 as 0, which compares equal.
    const Table written = read("SELECT g_lat, g_lon FROM t").table;
    ASSERT_EQ(written.rows.size(), input.rows.size());
    int wrong = 0;
    for (std::size_t i = 0; i < written.rows.size(); ++i)
        for (int axis : {0, 1})
            wrong += written.rows[i][axis].number() != nearestDouble(numbers[2 * i + axis]);
    EXPECT_EQ(wrong, 0) << "of " << numbers.size();
}

TEST_F(GeoColumns, FollowTheKeysAndValuesInEveryOperation)
{
    const QString columns = "SELECT group_concat(name, ' ') FROM pragma_table_info('t')";
    const auto table = [](const char* place) { return Table{{"g", "a", "id:K"}, {{place, "x", 1}}}; };
    ActionWriteSQLite& withText = geoWriter(writer("", keyId), table("0 0"), "g", 7);
    withText.skipGeoStrings = false;
    run(withText);
    EXPECT_EQ(query(columns), "id g a g_lat g_lon g_geohash7");

    const QString existing = "dataBaseMode='1' tableMode='4' ";
    run(geoWriter(writer(existing + "operation='1'", keyId), table("50.85 4.35"), "g", 7));
    EXPECT_EQ(query("SELECT * FROM t"), "1|0 0|x|50.85|4.35|u1516bz");
    run(geoWriter(writer(existing + "operation='2'", keyId), table("0 0"), "g", 7));
    EXPECT_EQ(query("SELECT * FROM t"), "");

    run(geoWriter(writer("", "<keyCols><item>g</item></keyCols>"), table("0 0"), "g", 7));
    EXPECT_EQ(query("SELECT * FROM t"), "0 0|x|1|0.0|0.0|s000000");
}

TEST_F(GeoColumns, AMissingColumnOrADecimalCommaFailsTheRun)
{
    const Table input{{"g"}, {{"50.85 4,35"}}};
    EXPECT_EQ(run(geoWriter(writer(), input, " h ", 1)).errors(), "Cannot find column 'h' on pin 0.");
    EXPECT_EQ(run(geoWriter(writer(), input, "g", 1)).errors(),
              "Error format in GPS coordinate: the expected format is 2 numbers separated with a space or a "
              "semicolon. The column 'g' holds '50.85 4,35' on row 0.");
}

} // namespace

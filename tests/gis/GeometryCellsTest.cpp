/*
 * Checks how geometry cells are bound to SQL parameters and how points are written back to text.
 * Most tests bind a cell with `bindGeometry`, step a small query in an in-memory SQLite database
 * and read back what arrived, so they see the values as SQLite got them. The last one compares a
 * written cell with the output of printf.
 */
#include "gis/GeometryCells.h"
#include "gis/GeometryReach.h"

#include "common/SqliteHandles.h"
#include "support/Assertions.h"
#include "support/DecimalTexts.h"

#include <bit>
#include <cfloat>

namespace {

/// The parameters that a cell binds, as SQL literals; or the binder's complaint.
QString bound(int format, const QString& text)
{
    SqliteDatabase database;
    SqliteStatement query;
    openSqlite(database, ":memory:", SQLITE_OPEN_READWRITE);
    // The cell is bound from parameter 2 on, so a binder that ignored the start index would fail.
    // Unbound parameters are NULL and are cut out with the space before them: a point leaves "4.35
    // 50.85", while nothing bound leaves the first "NULL", which the check for a failure expects.
    prepareSqlite(query, database.get(),
                  "select replace(quote(?2)||' '||quote(?3)||' '||quote(?4)||' '||quote(?5),' NULL','')");
    RowBuffer cells;
    GeometryBuffer buffer;
    const char* error = nullptr;
    const bool failed = bindGeometry(buffer, format, query.get(), makeTextCell(cells, text), 2, &error);
    sqlite3_step(query.get());
    const QString parameters = sqliteColumnText(query.get(), 0);
    EXPECT_TRUE(!failed || parameters == "NULL") << "a failure binds nothing: " << text;
    return failed ? error : parameters;
}

TEST(GeometryCells, BindsEachFormatOrSaysWhatIsWrong)
{
    const QString gps = "Error format in GPS coordinate: ";
    const QString twoNumbers =
        gps + "the expected format is 2 numbers separated with a space or a semicolon.";
    const QString fourNumbers = "Error format in GIS rectangle: the expected format is 4 numbers separated "
                                "with a space or a semicolon.";
    // Cells have the latitude first and parameters the longitude, so "1 2 3 4" is bound as 2 1 4
    // 3. With "x null" both numbers are bad and the longitude is the one reported. An odd last
    // hexadecimal digit is dropped: "0A1BC" gives the bytes of "0A1B", and "0" gives an empty
    // blob.
    const struct {
        int format;
        QStringList cells;
        QString expected;
    } cases[] = {
        {PointFormat, {"50.85 4.35", "50.85;4.35", " 50.85  4.35 "}, "4.35 50.85"},
        {PointFormat, {QString(), ""}, gps + "empty cell."},
        {PointFormat, {"50.85,4.35", "50,85 4,35", "5", "50.85", " 50.85", "50.85 "}, twoNumbers},
        {PointFormat, {"50.85 abc", "1 inf", "x null"}, gps + "the longitude is not a finite number"},
        {PointFormat, {"nan 4.35", "1 2 3"}, gps + "the latitude is not a finite number"},
        {RectangleFormat, {"1 2 3 4", "1;2;3;4 "}, "2.0 1.0 4.0 3.0"},
        {RectangleFormat,
         {QString(), "", "1 2 3", " 1 2 3", "1 2,5 3 4", "x 2 3 4", "1 inf 3 4", "1 2  4", "1 2 3 nan"},
         fourNumbers},
        {WktFormat, {"not WKT"}, "'not WKT'"},
        {WktFormat, {QString(), ""}, "Wrong WKT geometry"},
        {HexFormat, {"0A1B", "0a1b", "0A1BC"}, "X'0A1B'"},
        {HexFormat, {"0"}, "X''"},
        {HexFormat, {QString(), "", "0G", ":0", "0A1x", "0Ax", "0Ł"}, "Wrong Hex geometry"},
        {Base64Format, {"QUJD", "QU\r\nJD", "QŁUJD"}, "X'414243'"},
        {Base64Format, {"QQ==", "QQ=", "QQ=ignored"}, "X'41'"},
        {Base64Format, {"QUJD\nQUI="}, "X'4142434142'"},
        {Base64Format,
         {QString(), "", "QQ", "QUJDRA", "QUJD\n", "=", "Q=", "QUJD===="},
         "Wrong Base64 geometry"},
    };
    for (const auto& [format, cells, expected] : cases)
        for (const QString& cell : cells)
            EXPECT_EQ(bound(format, cell), expected) << format << ": " << cell;
}

TEST(GeometryCells, APointBindsTheNearestDoubles)
{
    SqliteDatabase database;
    SqliteStatement query;
    openSqlite(database, ":memory:", SQLITE_OPEN_READWRITE);
    prepareSqlite(query, database.get(), "select ?1, ?2");
    RowBuffer cells;
    GeometryBuffer buffer;
    // Only the numbers that a coordinate can be: the others are bound as missing.
    std::vector<std::string> numbers = generatedDecimalTexts(60000);
    // Done before the numbers are paired, so that one unusable number does not spoil its
    // neighbour.
    std::erase_if(numbers,
                  [](const std::string& text) { return !coordinateInReach(nearestDouble(text), 0); });
    int wrong = 0;
    int outOfReach = 0;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        const char* error = nullptr;
        const QString point = QString::fromStdString(numbers[i] + ' ' + numbers[i + 1]);
        ASSERT_FALSE(bindGeometry(buffer, PointFormat, query.get(), makeTextCell(cells, point), 1, &error))
            << error;
        sqlite3_step(query.get());
        // A point beyond what the geometry library can compute is bound as missing.
        if (buffer.outOfReach) {
            wrong += sqlite3_column_type(query.get(), 0) != SQLITE_NULL;
            ++outOfReach;
        } else {
            // Comparing the bits also catches an error in the last digit and a lost sign of zero,
            // which == would not see for 0.0 and -0.0. Column 0 is the longitude, the second
            // number of the cell.
            wrong += std::bit_cast<quint64>(sqlite3_column_double(query.get(), 0)) !=
                         std::bit_cast<quint64>(nearestDouble(numbers[i + 1])) ||
                     std::bit_cast<quint64>(sqlite3_column_double(query.get(), 1)) !=
                         std::bit_cast<quint64>(nearestDouble(numbers[i]));
        }
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
        // point depends on this.
        sqlite3_reset(query.get());
        cells.reset();
    }
    EXPECT_EQ(wrong, 0) << "of " << numbers.size() / 2;
    EXPECT_EQ(outOfReach, 0);
    EXPECT_GT(numbers.size(), 20000u) << "too few numbers in reach to show anything";
}

TEST(GeometryCells, DecodesEveryByteAtEveryLength)
{
    QByteArray bytes;
    for (int size : {1, 2, 3, 256, 257, 100'001}) {
        // The values run from 255 down to 0 and then start again, so 256 bytes hold each value
        // once. The array grows from one size to the next. Sizes 1, 2 and 3 give Base64 texts with
        // two, one and no padding signs.
        while (bytes.size() < size)
            bytes.append(char(255 - bytes.size()));
        const QString literal = "X'" + bytes.toHex().toUpper() + '\'';
        EXPECT_TRUE(bound(Base64Format, bytes.toBase64()) == literal) << size;
        EXPECT_TRUE(bound(HexFormat, bytes.toHex()) == literal) << size;
    }
}

TEST(GeometryCells, WritesPointsAsPrintfDoes)
{
    RowBuffer cells;
    // The values lie on both sides of the points where %.16g changes its notation: 1e15 is written
    // in full, but 1e16 as 1e+16 and 1e-5 as 1e-05. -DBL_MIN / 7 is a subnormal number. The
    // longest number takes 23 characters, so two of them fit into the 64 bytes.
    for (double value : {0.0, 4.35, 1.0 / 3, 1e-5, 1e15, 1e16, -DBL_MAX, -DBL_MIN}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.16g %.16g", value, value / 7);
        EXPECT_EQ(qStringFromBytes(makePointCell(cells, value / 7, value)), expected);
    }
}

} // namespace

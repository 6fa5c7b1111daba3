/*
 * Compares the routines that copy bytes and write cells with independent results: the source
 * vector, Qt's hex and base 64 encoders, and `snprintf`. Each cell is turned back into a `QString`
 * before it is compared. The format tests first settle which formats `FloatFormat::parse` takes
 * and then what the parsed format writes.
 */
#include "common/FastMemcpy.h"
#include "common/FloatFormat.h"
#include "support/Assertions.h"

#include <cmath>
#include <numeric>
#include <random>

TEST(FastMemcpy, CopiesExactlyTheBytesAskedFor)
{
    for (unsigned n = 0; n < 200; ++n) {
        // One byte more than is copied: the copy starts at index 1, and byte 0, which is 0 in both
        // vectors, shows a write before the start.
        std::vector<char> source(n + 1);
        std::iota(source.begin(), source.end(), 0);
        std::vector<char> destination(n + 1);
        fastMemcpy(destination.data() + 1, source.data() + 1, n);
        ASSERT_EQ(destination, source);
    }
}

TEST(BlobCells, MatchQtsEncodings)
{
    RowBuffer buffer;
    // The lengths 0 to 4 meet each way in which base 64 pads its end: one byte, FF, becomes
    // "/w==", two become "/9o=", and three need no padding.
    for (int n : {0, 1, 2, 3, 4, 63, 95, 10000}) {
        QByteArray bytes;
        // As 37 is odd, 256 steps in a row give every byte value once, so the longest input covers
        // them all.
        for (int i = 0; i < n; ++i)
            bytes += char(255 - 37 * i);
        Cell cell = nullptr;
        blobToHexCell(&cell, n, bytes.constData(), &buffer);
        EXPECT_EQ(qStringFromBytes(cell), bytes.toHex().toUpper());
        blobToBase64Cell(&cell, n, bytes.constData(), &buffer);
        EXPECT_EQ(qStringFromBytes(cell), bytes.toBase64());
    }
}

TEST(FloatFormat, TakesExactlyOneFloatingPointConversion)
{
    for (const char* format :
         {"", "x", "%%g", "%s", "%n%g", "%g%g", "%d", "%*g", "%Lg", "%1$g", "%g%", "%.99999999999f"})
        EXPECT_FALSE(FloatFormat::parse(format)) << format;

    const std::tuple<const char*, double, QString> cases[] = {
        {"%.16g", 0.1, "0.1"},
        {"%+08.2lf %% €", 2.5, "+0002.50 % €"},
        {"%.500f", 1, "1." + QString(500, '0')},
        {"%f m", -INFINITY, "-inf"},
    };
    RowBuffer buffer;
    for (const auto& [format, value, expected] : cases)
        EXPECT_EQ(qStringFromBytes(FloatFormat::parse(format).value().toCell(buffer, value)), expected);
}

TEST(FloatFormat, WritesPlainConversionsExactlyAsPrintfDoes)
{
    // 0.5 and 2.5 are exact ties for "%.0f"; 5e-324 and 1.797e308 are the ends of the range of a
    // double.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.37,
                                  0.5,
                                  2.5,
                                  9.5,
                                  1e15,
                                  1e16,
                                  1e22,
                                  1e23,
                                  1e-5,
                                  123456.5,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  -1234.5678e-300};
    // The fixed seed gives the same values in each run. Random bits spread over all exponents, and
    // infinities and NaNs are left out.
    std::mt19937_64 random(7);
    while (values.size() < 3000)
        if (const double value = std::bit_cast<double>(random()); std::isfinite(value))
            values.push_back(value);
    for (const char* format :
         {"%.16g", "%.17g", "%g", "%.g", "%.0f", "%.3f", "%lf", "%.7e", "%e", "%.15lg"}) {
        const FloatFormat parsed = FloatFormat::parse(format).value();
        RowBuffer buffer;
        for (const double value : values) {
            // Room for the longest result: the largest double with "%.3f" takes 309 digits, a
            // point and 3 decimals, with perhaps a sign.
            char expected[400];
            std::snprintf(expected, sizeof expected, format, value);
            ASSERT_EQ(qStringFromBytes(parsed.toCell(buffer, value)), QString(expected)) << format;
            buffer.reset();
        }
    }
}

#include "common/FastMemcpy.h"
#include "common/FloatFormat.h"
#include "support/Assertions.h"

#include <cmath>
#include <numeric>

TEST(FastMemcpy, CopiesExactlyTheBytesAskedFor)
{
    for (unsigned n = 0; n < 200; ++n) {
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
    for (int n : {0, 1, 2, 3, 4, 63, 95, 10000}) {
        QByteArray bytes;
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

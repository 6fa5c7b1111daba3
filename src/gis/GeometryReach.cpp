#include "gis/GeometryReach.h"

#include "gis/SpatialiteBlob.h"

#include <sqlite3.h>

#include "host/CellFormat.h"
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr double largest = 1e150;
constexpr double smallest = 1e-150;

namespace layout = spatialiteBlob;
constexpr int compressedClasses = 1000000;

/// Reads a blob front to back, checking each coordinate on the way, and stops at the first out of reach.
/// Any step past the end spoils it.
class BlobWalk {
public:
    BlobWalk(const unsigned char* at, const unsigned char* end, bool little, double margin)
        : at(at), end(end), swap(little != (std::endian::native == std::endian::little)), margin(margin)
    {
    }

    BlobCheck verdict() const
    {
        return outOfReach ? BlobCheck::OutOfReach : fine ? BlobCheck::InReach : BlobCheck::Malformed;
    }

    unsigned char byte() { return has(1) ? *at++ : 0; }
    std::uint32_t count() { return take<std::uint32_t>(); }

    /// The coordinates of a point, line, polygon or collection of the class.
    void geometry(std::uint32_t type, bool nested = false)
    {
        const bool compressed = type >= compressedClasses;
        const std::uint32_t withoutCompression = compressed ? type - compressedClasses : type;
        const std::uint32_t kind = withoutCompression % 1000, variant = withoutCompression / 1000;
        if (variant > 3)
            return spoil();
        // XY, XYZ, XYM, XYZM. The M of a compressed vertex is stored whole.
        const int dimensions = variant == 0 ? 2 : variant == 3 ? 4 : 3;
        const int measure = variant >= 2 ? dimensions - 1 : -1;
        if (kind == 1 && !compressed)
            return vertices(1, dimensions, measure, false);
        if (kind == 2)
            return vertices(count(), dimensions, measure, compressed);
        if (kind == 3) {
            for (std::uint32_t rings = count(); fine && rings > 0; --rings)
                vertices(count(), dimensions, measure, compressed);
            return;
        }
        if (kind >= 4 && kind <= 7 && !nested && !compressed) {
            for (std::uint32_t members = count(); fine && members > 0; --members) {
                if (byte() != layout::entityMark)
                    return spoil();
                geometry(count(), true);
            }
            return;
        }
        spoil();
    }

    void coordinates(int n)
    {
        for (int i = 0; fine && i < n; ++i)
            check(take<double>());
    }

private:
    void spoil() { fine = false; }

    bool has(std::size_t bytes)
    {
        if (std::size_t(end - at) < bytes)
            spoil();
        return fine;
    }

    template<class T>
    T take()
    {
        if (!has(sizeof(T)))
            return T{};
        auto bytes = loadUnaligned<std::array<unsigned char, sizeof(T)>>(at);
        at += sizeof(T);
        if (swap)
            std::ranges::reverse(bytes);
        return std::bit_cast<T>(bytes);
    }

    void check(double value)
    {
        if (!coordinateInReach(value, margin)) {
            outOfReach = true;
            spoil();
        }
    }

    /// A compressed line keeps its first and last vertex whole, and the others as single-precision steps
    /// from the one before.
    void vertices(std::uint32_t n, int dimensions, int measure, bool compressed)
    {
        // SpatiaLite writes no line or ring without vertices, and its closest point of one crashes.
        if (n == 0)
            return spoil();
        const std::size_t step = compressed ? 4 * dimensions + (measure < 0 ? 0 : 4) : 8 * dimensions;
        if (!has(n < 2 ? 8 * dimensions * n : 16 * dimensions + (n - 2) * step))
            return;
        if (!compressed)
            return wholeVertices(std::size_t(n) * dimensions);
        std::array<double, 4> last{};
        for (std::uint32_t i = 0; fine && i < n; ++i)
            for (int d = 0; d < dimensions; ++d) {
                const bool whole = !compressed || i == 0 || i == n - 1 || d == measure;
                last[d] = whole ? take<double>() : last[d] + take<float>();
                check(last[d]);
            }
    }

    /// That many doubles. All are checked, which costs less than a branch for each.
    void wholeVertices(std::size_t count)
    {
        if (!has(8 * count))
            return;
        bool inReach = true;
        for (std::size_t i = 0; i < count; ++i) {
            auto bits = loadUnaligned<std::uint64_t>(at + 8 * i);
            if (swap)
                bits = __builtin_bswap64(bits);
            inReach &= coordinateInReach(std::bit_cast<double>(bits), margin);
        }
        at += 8 * count;
        if (!inReach)
            check(INFINITY);
    }

    const unsigned char* at;
    const unsigned char* const end;
    const bool swap;
    const double margin;
    bool fine = true;
    bool outOfReach = false;
};

bool startsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

bool isExponent(char c)
{
    return c == 'e' || c == 'E';
}

/// A number of at most that many characters, and without an exponent, is 0 or between 1e-100 and 1e100.
constexpr std::size_t plainLength = 100;

void reachFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* blob = static_cast<const unsigned char*>(sqlite3_value_blob(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    if (sqlite3_value_type(arguments[0]) == SQLITE_BLOB && blobInReach(blob, size))
        sqlite3_result_value(context, arguments[0]);
    else
        sqlite3_result_null(context);
}

} // namespace

bool coordinateInReach(double value, double margin)
{
    const double size = std::abs(value);
    return (size == 0 || size >= smallest) && size + margin <= largest;
}

BlobCheck checkBlob(const unsigned char* blob, std::size_t size, double margin)
{
    if (size < 2 || blob[0] != layout::start || blob[size - 1] != layout::end)
        return BlobCheck::InReach;
    const unsigned char* end = blob + size - 1;
    if (blob[1] == layout::tinyPointBig || blob[1] == layout::tinyPointLittle) {
        // start, byte order, SRID, then a byte for XY, XYZ, XYM or XYZM
        BlobWalk walk(blob + 6, end, blob[1] == layout::tinyPointLittle, margin);
        const unsigned char dimensions = size > 6 ? blob[6] : 0;
        if (dimensions < 1 || dimensions > 4)
            return BlobCheck::InReach;
        walk.byte();
        walk.coordinates(dimensions == 1 ? 2 : dimensions == 4 ? 4 : 3);
        return walk.verdict();
    }
    if (size < layout::headerSize + 4 || blob[1] > layout::littleEndian ||
        blob[layout::headerSize - 1] != layout::mbrEnd)
        return BlobCheck::InReach;
    BlobWalk walk(blob + 6, end, blob[1] == layout::littleEndian, margin);
    walk.coordinates(4);
    walk.byte();
    walk.geometry(walk.count());
    return walk.verdict();
}

bool blobInReach(const unsigned char* blob, std::size_t size, double margin)
{
    return checkBlob(blob, size, margin) != BlobCheck::OutOfReach;
}

bool wktInReach(std::string_view text, double margin)
{
    const bool plainInReach = margin + 1e100 <= largest;
    for (std::size_t i = 0; i < text.size();) {
        if (!startsNumber(text[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        bool exponent = false;
        for (; i < text.size() && (startsNumber(text[i]) || isExponent(text[i])); ++i)
            exponent |= isExponent(text[i]);
        if (!exponent && i - begin <= plainLength && plainInReach)
            continue;
        const char* first = text.data() + begin + (text[begin] == '+');
        double value = 0;
        const auto [end, error] = std::from_chars(first, text.data() + i, value);
        if (error == std::errc::result_out_of_range ||
            (error == std::errc() && !coordinateInReach(value, margin)))
            return false;
    }
    return true;
}

int registerReachFunction(sqlite3* database)
{
    return sqlite3_create_function_v2(database, "GeometryInReach", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      reachFunction, nullptr, nullptr, nullptr);
}

#include "gis/GeometryReach.h"

#include "gis/SpatialiteBlob.h"
#include "gis/files/GeoPackageImport.h"

#include <sqlite3.h>

#include "host/CellFormat.h"
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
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
    /// A `margin` of NaN leaves the coordinates unchecked.
    BlobWalk(const unsigned char* at, const unsigned char* end, bool little, double margin,
             bool watchLatitudes)
        : at(at), end(end), swap(little != (std::endian::native == std::endian::little)), margin(margin),
          watchLatitudes(watchLatitudes)
    {
    }

    /// With `watchLatitudes`: a vertex has a y beyond ±90.
    bool latitudeBeyondPoles = false;

    BlobCheck verdict() const
    {
        return outOfReach ? BlobCheck::OutOfReach : fine ? BlobCheck::InReach : BlobCheck::Malformed;
    }

    unsigned char byte() { return has(1) ? *at++ : 0; }
    std::uint32_t count() { return take<std::uint32_t>(); }

    /// The coordinates of a point, line, polygon or collection of the class. The parts of a collection are
    /// of its kind (any but a collection, in a geometry collection) and have its coordinates.
    void geometry(std::uint32_t type, std::uint32_t collection = 0)
    {
        const bool compressed = type >= compressedClasses;
        const std::uint32_t withoutCompression = compressed ? type - compressedClasses : type;
        const std::uint32_t kind = withoutCompression % 1000, variant = withoutCompression / 1000;
        if (variant > 3 || (collection && !isPartOf(kind, variant, collection)))
            return spoil();
        // XY, XYZ, XYM, XYZM. The M of a compressed vertex is stored whole.
        const int dimensions = variant == 0 ? 2 : variant == 3 ? 4 : 3;
        const int measure = variant >= 2 ? dimensions - 1 : -1;
        if (kind == 1 && !compressed)
            return vertices(1, 1, dimensions, measure, false);
        if (kind == 2)
            return vertices(count(), 2, dimensions, measure, compressed);
        if (kind == 3) {
            // Nor a polygon without its outer ring.
            std::uint32_t rings = count();
            if (rings == 0)
                return spoil();
            for (; fine && rings > 0; --rings)
                vertices(count(), 2, dimensions, measure, compressed, true);
            return;
        }
        if (kind >= 4 && kind <= 7 && !collection && !compressed) {
            for (std::uint32_t members = count(); fine && members > 0; --members) {
                if (byte() != layout::entityMark)
                    return spoil();
                geometry(count(), withoutCompression);
            }
            return;
        }
        spoil();
    }

    void point(int dimensions) { vertices(1, 1, dimensions, -1, false); }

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
        if (!std::isnan(margin) && !coordinateInReach(value, margin)) {
            outOfReach = true;
            spoil();
        }
    }

    /// A multipoint holds points, a multilinestring lines, a multipolygon polygons: SpatiaLite's measures
    /// free the parts by the collection's class. A geometry collection holds any of them.
    static bool isPartOf(std::uint32_t kind, std::uint32_t variant, std::uint32_t collection)
    {
        const std::uint32_t collectionKind = collection % 1000;
        return variant == collection / 1000 && kind >= 1 && kind <= 3 &&
               (collectionKind == 7 || kind == collectionKind - 3);
    }

    /// A compressed line keeps its first and last vertex whole, and the others as single-precision steps
    /// from the one before.
    void vertices(std::uint32_t n, std::uint32_t least, int dimensions, int measure, bool compressed,
                  bool ring = false)
    {
        // A line or a ring of one vertex crashed GEOS's triangulation, and one without any SpatiaLite's
        // closest point. Shorter rings than WKT allows are read: SpatiaLite makes them of WKB and
        // MakePolygon.
        if (n < least)
            return spoil();
        const std::size_t step = compressed ? 4 * dimensions + (measure < 0 ? 0 : 4) : 8 * dimensions;
        if (!has(n < 2 ? 8 * dimensions * n : 16 * dimensions + (n - 2) * step))
            return;
        // SpatiaLite closes a ring of two vertices with its first again, but not one whose two vertices lie
        // on each other, and GEOS cannot make a ring of two: the triangulation crashed on it as on one of a
        // single vertex. Both vertices are whole, also when compressed.
        if (ring && n == 2 && read(0) == read(dimensions) && read(1) == read(dimensions + 1))
            return spoil();
        if (!compressed)
            return wholeVertices(n, dimensions);
        std::array<double, 4> last{};
        for (std::uint32_t i = 0; fine && i < n; ++i) {
            for (int d = 0; d < dimensions; ++d) {
                const bool whole = !compressed || i == 0 || i == n - 1 || d == measure;
                last[d] = whole ? take<double>() : last[d] + take<float>();
                check(last[d]);
            }
            watchLatitude(last[1]);
        }
    }

    void watchLatitude(double y)
    {
        if (watchLatitudes && !(std::abs(y) <= 90))
            latitudeBeyondPoles = true;
    }

    /// All their doubles are checked, which costs less than a branch for each.
    void wholeVertices(std::size_t vertices, int dimensions)
    {
        const std::size_t count = vertices * dimensions;
        if (!has(8 * count))
            return;
        for (std::size_t i = 1; watchLatitudes && i < count; i += dimensions)
            watchLatitude(read(i));
        bool inReach = true;
        for (std::size_t i = 0; !std::isnan(margin) && i < count; ++i)
            inReach &= coordinateInReach(read(i), margin);
        at += 8 * count;
        if (!inReach)
            check(INFINITY);
    }

    /// The double at that index from here.
    double read(std::size_t index) const
    {
        auto bits = loadUnaligned<std::uint64_t>(at + 8 * index);
        if (swap)
            bits = __builtin_bswap64(bits);
        return std::bit_cast<double>(bits);
    }

    const unsigned char* at;
    const unsigned char* const end;
    const bool swap;
    const double margin;
    const bool watchLatitudes;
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

/// The check, and whether a latitude is beyond the poles if they are watched.
std::pair<BlobCheck, bool> walkBlob(const unsigned char* blob, std::size_t size, double margin,
                                    bool watchLatitudes)
{
    // SpatiaLite's functions of bounding rectangles (MbrMinX and the others) read a GeoPackage geometry too.
    if (size >= 2 && blob[0] == 'G' && blob[1] == 'P')
        return {isSoundGeoPackageGeometry(blob, int(std::min<std::size_t>(size, INT_MAX)))
                    ? BlobCheck::InReach
                    : BlobCheck::Malformed,
                false};
    if (size < 2 || blob[0] != layout::start || blob[size - 1] != layout::end)
        return {BlobCheck::InReach, false};
    const unsigned char* end = blob + size - 1;
    if (blob[1] == layout::tinyPointBig || blob[1] == layout::tinyPointLittle) {
        // start, byte order, SRID, then a byte for XY, XYZ, XYM or XYZM
        BlobWalk walk(blob + 6, end, blob[1] == layout::tinyPointLittle, margin, watchLatitudes);
        const unsigned char dimensions = size > 6 ? blob[6] : 0;
        if (dimensions < 1 || dimensions > 4)
            return {BlobCheck::InReach, false};
        walk.byte();
        walk.point(dimensions == 1 ? 2 : dimensions == 4 ? 4 : 3);
        return {walk.verdict(), walk.latitudeBeyondPoles};
    }
    if (size < layout::headerSize + 4 || blob[1] > layout::littleEndian ||
        blob[layout::headerSize - 1] != layout::mbrEnd)
        return {BlobCheck::InReach, false};
    BlobWalk walk(blob + 6, end, blob[1] == layout::littleEndian, margin, watchLatitudes);
    walk.coordinates(4);
    walk.byte();
    walk.geometry(walk.count());
    return {walk.verdict(), walk.latitudeBeyondPoles};
}

void latitudeFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    sqlite3_value* geometry = arguments[0];
    if (sqlite3_value_type(geometry) == SQLITE_BLOB && sqlite3_value_int(arguments[1]) &&
        hasLatitudeBeyondPoles(static_cast<const unsigned char*>(sqlite3_value_blob(geometry)),
                               sqlite3_value_bytes(geometry))) {
        *static_cast<bool*>(sqlite3_user_data(context)) = true;
        sqlite3_result_null(context);
    } else {
        sqlite3_result_value(context, geometry);
    }
}

} // namespace

bool coordinateInReach(double value, double margin)
{
    const double size = std::abs(value);
    return (size == 0 || size >= smallest) && size + margin <= largest;
}

BlobCheck checkBlob(const unsigned char* blob, std::size_t size, double margin)
{
    return walkBlob(blob, size, margin, false).first;
}

bool hasLatitudeBeyondPoles(const unsigned char* blob, std::size_t size)
{
    const auto [check, beyond] = walkBlob(blob, size, 0, true);
    return check != BlobCheck::Malformed && beyond;
}

bool isMalformedBlob(const unsigned char* blob, std::size_t size)
{
    return walkBlob(blob, size, NAN, false).first == BlobCheck::Malformed;
}

bool blobInReach(const unsigned char* blob, std::size_t size, double margin)
{
    return checkBlob(blob, size, margin) != BlobCheck::OutOfReach;
}

bool wktInReach(std::string_view text, double margin)
{
    const bool plainInReach = margin + 1e100 <= largest;
    const auto digits = [&](std::size_t& i) {
        const std::size_t begin = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > begin;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (!startsNumber(text[i])) {
            ++i;
            continue;
        }
        // A number as the WKT reader takes it: a sign only at its start or its exponent's, so that "1-1e200"
        // is two of them, as it is there, and so is "1.2.3e200" here.
        const std::size_t begin = i;
        if (text[i] == '-' || text[i] == '+')
            ++i;
        bool any = digits(i);
        if (i < text.size() && text[i] == '.') {
            ++i;
            any |= digits(i);
        }
        if (!any)
            continue;
        bool exponent = false;
        if (std::size_t e = i; e < text.size() && isExponent(text[e])) {
            if (++e < text.size() && (text[e] == '-' || text[e] == '+'))
                ++e;
            if (digits(e)) {
                exponent = true;
                i = e;
            }
        }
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

int registerLatitudeFunction(sqlite3* database, bool* beyond)
{
    return sqlite3_create_function_v2(database, "LatitudesInRange", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, beyond,
                                      latitudeFunction, nullptr, nullptr, nullptr);
}

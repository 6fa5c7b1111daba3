/*
 * Reads the coordinates of a single point straight from a SpatiaLite blob, without SQL. The short
 * form has them right after its header; the normal form has a class number first, and may wrap the
 * point in a collection. In both, the size must fit the dimensions exactly before a coordinate is
 * read.
 */
#include "gis/SpatialiteBlob.h"

#include "host/CellFormat.h"

#include <bit>
#include <cstdint>

namespace {

using namespace spatialiteBlob;

template<class T>
T read(const unsigned char* at, bool little)
{
    // The numbers stand at odd offsets, such as 7 or 43, hence the unaligned load. Bytes are
    // swapped only when the blob's order is not the machine's.
    auto bits = loadUnaligned<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(at);
    if (little != (std::endian::native == std::endian::little))
        bits = sizeof(T) == 8 ? __builtin_bswap64(bits) : __builtin_bswap32(bits);
    return std::bit_cast<T>(bits);
}

// Returns true so that it can close a chain of conditions.
bool readXY(const unsigned char* at, bool little, double& x, double& y)
{
    x = read<double>(at, little);
    y = read<double>(at + 8, little);
    return true;
}

} // namespace

bool blobPoint(const unsigned char* blob, std::size_t size, double& x, double& y)
{
    if (!blob || size < tinyHeaderSize + 17 || blob[0] != start || blob[size - 1] != end)
        return false;
    if (blob[1] == tinyPointBig || blob[1] == tinyPointLittle) {
        const unsigned char dimensions = blob[6]; // 1 XY, 2 XYZ, 3 XYM, 4 XYZM
        const std::size_t coordinates = dimensions == 1 ? 2 : dimensions == 4 ? 4 : 3;
        // XY takes 7 + 16 + 1 = 24 bytes, and XYZ takes 32.
        return dimensions >= 1 && dimensions <= 4 && size == tinyHeaderSize + 8 * coordinates + 1 &&
               readXY(blob + tinyHeaderSize, blob[1] == tinyPointLittle, x, y);
    }
    if (blob[1] > littleEndian || size < headerSize + 4 + 17 || blob[headerSize - 1] != mbrEnd)
        return false;
    const bool little = blob[1] == littleEndian;
    std::size_t at = headerSize;
    std::uint32_t type = read<std::uint32_t>(blob + at, little);
    at += 4;
    // ST_X and ST_Y also read a multipoint or a collection that holds one point and nothing else.
    if ((type % 1000 == 4 || type % 1000 == 7) && size > at + 9 &&
        read<std::uint32_t>(blob + at, little) == 1 && blob[at + 4] == entityMark) {
        // The count is at 43, the mark at 47 and the inner class at 48, so the coordinates start
        // at 52. A wrapped XY point has 52 + 16 + 1 = 69 bytes, a bare one 60.
        type = read<std::uint32_t>(blob + at + 5, little);
        at += 9;
    }
    // POINT, POINT Z, POINT M and POINT ZM
    const std::size_t coordinates = type == 1 ? 2 : type == 3001 ? 4 : 3;
    return (type == 1 || type == 1001 || type == 2001 || type == 3001) && size == at + 8 * coordinates + 1 &&
           readXY(blob + at, little, x, y);
}

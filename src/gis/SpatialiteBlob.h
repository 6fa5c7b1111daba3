#pragma once

// The layout of SpatiaLite's own geometry blob: a start byte, the byte order, the SRID, the bounding
// rectangle and its end mark, then the class and the coordinates, and an end byte. A point may also come in a
// short form, without the rectangle.

#include <cstddef>

namespace spatialiteBlob {

constexpr unsigned char start = 0x00, end = 0xFE, mbrEnd = 0x7C, entityMark = 0x69;
constexpr unsigned char bigEndian = 0x00, littleEndian = 0x01;
constexpr unsigned char tinyPointBig = 0x80, tinyPointLittle = 0x81;
constexpr std::size_t headerSize =
    39; ///< start, byte order, SRID, four doubles of the rectangle, its end mark
constexpr std::size_t tinyHeaderSize = 7; ///< start, byte order, SRID, and a byte for XY, XYZ, XYM or XYZM

} // namespace spatialiteBlob

/// The x and y of a blob that holds one point, in any of its dimensions, as SpatiaLite's ST_X and ST_Y read
/// them. False for any other blob.
bool blobPoint(const unsigned char* blob, std::size_t size, double& x, double& y);

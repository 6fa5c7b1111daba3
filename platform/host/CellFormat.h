#pragma once

// The memory format of cells. Cells are packed: nothing here assumes an aligned address.

#include <QString>

#include <bit>
#include <cstdint>
#include <cstring>

/// Points at a double ('F' columns), at a 32-bit key ('K'), or at a text cell (all others).
using Cell = const void*;

template<class T>
T loadUnaligned(const void* address)
{
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

inline constexpr std::uint64_t missingDoubleBits = ~std::uint64_t{0};
inline constexpr std::uint32_t missingKey = 4294967295;
inline constexpr std::uint32_t largestKey = 4294967293;
inline constexpr int maxTextCellHeaderSize = 4;
/// The most UTF-16 units that a header can count. A writer refuses a longer text.
inline constexpr int maxTextCellUnits = (1 << 28) - 2;

inline double cellDouble(Cell cell)
{
    return loadUnaligned<double>(cell);
}

inline std::uint32_t cellKey(Cell cell)
{
    return loadUnaligned<std::uint32_t>(cell);
}

inline bool isMissingDouble(Cell cell)
{
    return loadUnaligned<std::uint64_t>(cell) == missingDoubleBits;
}

inline bool isMissingKey(Cell cell)
{
    return cellKey(cell) > largestKey;
}

constexpr int textCellHeaderSize(int n)
{
    return n < 126 ? 1 : n < 16255 ? 2 : n < 2080767 ? 3 : 4;
}

/// Writes the header of a text of n units and returns the place of the units.
constexpr unsigned char* writeTextCellHeader(unsigned char* destination, int n)
{
    auto rest = static_cast<unsigned>(n) + 1;
    for (int groups = 1; rest >= 127 && groups < maxTextCellHeaderSize; ++groups, rest >>= 7)
        *destination++ = rest & 127;
    *destination++ = static_cast<unsigned char>(rest | 128);
    return destination;
}

/// Returns the address just past the cell.
inline unsigned char* encodeTextCell(unsigned char* destination, const void* units, int n)
{
    destination = writeTextCellHeader(destination, n);
    if (n > 0)
        std::memcpy(destination, units, 2 * std::size_t(n));
    return destination + 2 * std::size_t(n);
}

/// Makes a cell of n units that were fetched with room for a header before them.
inline unsigned char* prependTextCellHeader(unsigned char* textStart, int n)
{
    unsigned char* cell = textStart - textCellHeaderSize(n);
    writeTextCellHeader(cell, n);
    return cell;
}

/// Returns the number of units, or -1 for a missing text.
inline int decodeTextCell(Cell cell, const unsigned char** units)
{
    auto* next = static_cast<const unsigned char*>(cell);
    int value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char group = *next++;
        value |= (group & 127) << shift;
        if (group >= 128 || shift == 21)
            break;
    }
    *units = next;
    return value - 1;
}

/// The text of a text cell, in place.
struct CellText {
    const unsigned char* units = nullptr;
    int size = -1;

    explicit CellText(Cell cell) { size = decodeTextCell(cell, &units); }

    bool isMissing() const { return size < 0; }
    int byteCount() const { return size < 0 ? 0 : 2 * size; }
    const unsigned char* unitAddress(int i) const { return units + 2 * std::size_t(i); }
    char16_t operator[](int i) const { return loadUnaligned<char16_t>(unitAddress(i)); }
};

inline int textCellBytes(Cell cell)
{
    const CellText text(cell);
    return int(text.units - static_cast<const unsigned char*>(cell)) + text.byteCount();
}

inline int cellBytes(char type, Cell cell)
{
    return type == 'F' ? 8 : type == 'K' ? 4 : textCellBytes(cell);
}

/// The bytes of a cell that may be damaged, of which `available` can be read: -1 when it runs past them, or
/// when the header of a text lacks its last group.
inline std::ptrdiff_t checkedCellBytes(char type, const unsigned char* cell, std::size_t available)
{
    std::size_t size = type == 'F' ? 8 : type == 'K' ? 4 : 0;
    if (size == 0) {
        do {
            if (size == available || size == maxTextCellHeaderSize)
                return -1;
        } while (cell[size++] < 128);
        size += CellText(cell).byteCount();
    }
    return size <= available ? std::ptrdiff_t(size) : -1;
}

inline bool isMissingCell(char type, Cell cell)
{
    return type == 'F'   ? isMissingDouble(cell)
           : type == 'K' ? isMissingKey(cell)
                         : CellText(cell).isMissing();
}

/// The bytes that a text cell of n units takes.
constexpr int memConsumptionInByte(int n)
{
    return textCellHeaderSize(n) + 2 * n;
}

/// Writes a text cell, a missing one for a null string, and returns the address just past it.
inline unsigned char* bytesFromQString(unsigned char* destination, const QString& text)
{
    if (!text.isNull())
        return encodeTextCell(destination, text.constData(), text.size());
    *destination = 0x80;
    return destination + 1;
}

/// A null string for a missing text.
inline QString qStringFromBytes(Cell cell)
{
    const CellText text(cell);
    if (text.isMissing())
        return {};
    QString result(text.size, Qt::Uninitialized);
    std::memcpy(result.data(), text.units, text.byteCount());
    return result;
}

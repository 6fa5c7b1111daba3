/*
 * Turns bytes into text cells in a row buffer, as plain characters, hexadecimal or Base64. The
 * number of characters is worked out first, because the cell is allocated once at that size and
 * `put` does not check for its end.
 */
#include "common/Cells.h"

#include <stdexcept>

namespace {

/// Fills a new text cell, character by character.
class CellWriter {
public:
    CellWriter(RowBuffer& buffer, std::size_t n) { cell = allocTextCell(buffer, n, &next); }

    void put(char c)
    {
        // Without the cast, a signed char such as 0xE9 would be sign-extended to 0xFFE9 instead of
        // becoming U+00E9.
        const char16_t unit = static_cast<unsigned char>(c);
        std::memcpy(next, &unit, sizeof unit);
        next += sizeof unit;
    }

    Cell cell;

private:
    unsigned char* next = nullptr;
};

} // namespace

void throwTextTooLong()
{
    throw std::length_error("a text is longer than the 268435454 characters that a cell can hold");
}

Cell makeLatin1Cell(RowBuffer& buffer, std::string_view text)
{
    CellWriter writer(buffer, text.size());
    for (char c : text)
        writer.put(c);
    return writer.cell;
}

void blobToHexCell(Cell* slot, int n, const void* bytes, RowBuffer* buffer)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto* source = static_cast<const unsigned char*>(bytes);
    // Widened before doubling, since 2 * n could overflow an int.
    CellWriter writer(*buffer, 2 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        writer.put(digits[source[i] >> 4]);
        writer.put(digits[source[i] & 15]);
    }
    *slot = writer.cell;
}

void blobToBase64Cell(Cell* slot, int n, const void* bytes, RowBuffer* buffer)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* source = static_cast<const unsigned char*>(bytes);
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    CellWriter writer(*buffer, (std::size_t(n) + 2) / 3 * 4);
    for (int left = n; left > 0; left -= 3) {
        const unsigned char* next = source + (n - left);
        // Absent bytes count as zero bits and are not read: a single last byte 0x4D gives the
        // indexes 19 and 16, thus "TQ==".
        const unsigned group = next[0] << 16 | (left > 1 ? next[1] << 8 : 0) | (left > 2 ? next[2] : 0);
        writer.put(digits[group >> 18]);
        writer.put(digits[group >> 12 & 63]);
        writer.put(left > 1 ? digits[group >> 6 & 63] : '=');
        writer.put(left > 2 ? digits[group & 63] : '=');
    }
    *slot = writer.cell;
}

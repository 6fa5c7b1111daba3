#pragma once

// The cells that actions write: shared constants, and new ones in a row buffer.

#include "host/CellFormat.h"
#include "host/RowBuffer.h"

#include <array>

/// A text cell encoded at compile time. It converts to the `Cell` that points at it.
template<std::size_t N>
class ConstantTextCell {
public:
    consteval ConstantTextCell(const char (&ascii)[N])
    {
        unsigned char* unit = writeTextCellHeader(bytes.data(), N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i)
            for (unsigned char byte : std::bit_cast<std::array<unsigned char, 2>>(char16_t(ascii[i])))
                *unit++ = byte;
    }

    constexpr operator Cell() const { return bytes.data(); }

private:
    std::array<unsigned char, memConsumptionInByte(N - 1)> bytes{};
};

inline constexpr unsigned char missingTextCell[] = {0x80};
inline constexpr unsigned char emptyTextCell[] = {0x81};
inline constexpr double missingDoubleCell = std::bit_cast<double>(missingDoubleBits);
inline constexpr std::uint32_t missingKeyCell = missingKey;
/// The NaN that is a value, not a missing one.
inline constexpr double notANumber = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});

/// The status column of the database writers.
namespace statusCells {
inline constexpr ConstantTextCell ok("OK");
inline constexpr ConstantTextCell error("ERROR");
inline constexpr ConstantTextCell skipped("SKIPPED");
inline constexpr ConstantTextCell notFound("NOT_FOUND");
inline constexpr ConstantTextCell tooLong("TOO_LONG");
inline constexpr ConstantTextCell noStatus("NO_STATUS");
} // namespace statusCells

/// What stands in a text column for a value that has no text.
namespace valueCells {
inline constexpr ConstantTextCell nan("nan");
inline constexpr ConstantTextCell infinity("inf");
inline constexpr ConstantTextCell minusInfinity("-inf");
inline constexpr ConstantTextCell blob("(BLOB)");
} // namespace valueCells

inline Cell missingCellOf(char type)
{
    if (type == 'F')
        return &missingDoubleCell;
    return type == 'K' ? Cell(&missingKeyCell) : missingTextCell;
}

inline Cell makeDoubleCell(RowBuffer& buffer, double value)
{
    return std::memcpy(buffer.alloc(sizeof value), &value, sizeof value);
}

inline Cell makeKeyCell(RowBuffer& buffer, std::uint32_t value)
{
    return std::memcpy(buffer.alloc(sizeof value), &value, sizeof value);
}

// The makers of text cells throw std::length_error for a text that no cell can hold. The run step's
// guard (ConnectorAction::setStep) turns that into a failed run.

[[noreturn]] void throwTextTooLong();

/// A text cell of n units that the caller then writes at `*units`.
inline Cell allocTextCell(RowBuffer& buffer, std::size_t n, unsigned char** units)
{
    if (n > maxTextCellUnits)
        throwTextTooLong();
    unsigned char* cell = buffer.alloc(memConsumptionInByte(int(n)));
    *units = writeTextCellHeader(cell, int(n));
    return cell;
}

inline Cell makeTextCell(RowBuffer& buffer, const void* units, std::size_t n)
{
    if (n == 0)
        return emptyTextCell;
    unsigned char* destination = nullptr;
    const Cell cell = allocTextCell(buffer, n, &destination);
    std::memcpy(destination, units, 2 * n);
    return cell;
}

/// A missing cell for a null string.
inline Cell makeTextCell(RowBuffer& buffer, const QString& text)
{
    return text.isNull() ? missingTextCell : makeTextCell(buffer, text.constData(), text.size());
}

Cell makeLatin1Cell(RowBuffer& buffer, std::string_view text);

/// Upper-case hexadecimal, two characters a byte.
void blobToHexCell(Cell* slot, int n, const void* bytes, RowBuffer* buffer);
/// The standard alphabet, padded, without line breaks.
void blobToBase64Cell(Cell* slot, int n, const void* bytes, RowBuffer* buffer);

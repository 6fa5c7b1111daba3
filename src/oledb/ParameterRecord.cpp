/*
 * Lays out and fills the records that carry rows to a provider. addColumn is called once for each
 * column and appends a binding, a source and the space they take to rowSize; fill then copies a
 * row's cells to those offsets. All columns have to be added before an accessor is made or a
 * buffer is sized from rowSize.
 */
#include "oledb/ParameterRecord.h"

#include "common/FastMemcpy.h"

#include <charconv>

namespace {

constexpr DBLENGTH keyDigits = 10;
constexpr DBLENGTH largestLimit = 209715200;
constexpr DBLENGTH unitsWithoutLimit = 10000;
/// For a text that stands for a number, a date or the like.
constexpr DBLENGTH bytesForOtherTypes = 100;
constexpr DBLENGTH terminatorBytes = sizeof(char16_t);

bool isText(const DBCOLUMNINFO& column)
{
    return column.wType == DBTYPE_STR || column.wType == DBTYPE_WSTR;
}

std::optional<DBLENGTH> limitInBytes(const DBCOLUMNINFO& column)
{
    // A size of zero or above largestLimit counts as no limit.
    if (!isText(column) || column.ulColumnSize == 0 || column.ulColumnSize > largestLimit)
        return std::nullopt;
    return 2 * column.ulColumnSize;
}

DBLENGTH roomForText(const DBCOLUMNINFO& column)
{
    // A text column of 50 characters gets 2 * 50 + 2 = 102 bytes, and one without a limit gets
    // 20002.
    return isText(column) ? limitInBytes(column).value_or(2 * unitsWithoutLimit) + terminatorBytes
                          : bytesForOtherTypes;
}

// Each returns the length of the value that it wrote; nothing for a missing one.

std::optional<DBLENGTH> copyDouble(Cell cell, unsigned char* value)
{
    if (isMissingDouble(cell))
        return std::nullopt;
    std::memcpy(value, cell, sizeof(double));
    return sizeof(double);
}

std::optional<DBLENGTH> copyKey(Cell cell, unsigned char* value)
{
    if (isMissingKey(cell))
        return std::nullopt;
    char* digits = reinterpret_cast<char*>(value);
    char* end = std::to_chars(digits, digits + keyDigits, cellKey(cell)).ptr;
    *end = 0;
    return end - digits;
}

std::optional<DBLENGTH> copyText(const CellText& text, unsigned char* value)
{
    if (text.isMissing())
        return std::nullopt;
    fastMemcpy(value, text.units, text.byteCount());
    std::memset(value + text.byteCount(), 0, terminatorBytes);
    return text.byteCount();
}

} // namespace

// With a DBSTATUS of 4 bytes and a DBLENGTH of 8, the first column has its status at 0, its length
// at 4 and its value at 12. A double then ends at 20, and the next column starts at 24.
void ParameterRecord::addColumn(const OneRow& row, int inputColumn, const DBCOLUMNINFO& tableColumn,
                                bool isParameter, int minColSize)
{
    DBBINDING binding{.iOrdinal = isParameter ? bindings.size() + 1 : tableColumn.iOrdinal,
                      .obValue = rowSize + sizeof(DBSTATUS) + sizeof(DBLENGTH),
                      .obLength = rowSize + sizeof(DBSTATUS),
                      .obStatus = rowSize,
                      .eParamIO = isParameter ? DBPARAMIO_INPUT : DBPARAMIO_NOTPARAM,
                      .bPrecision = 255,
                      .bScale = 255};
    const char type = row.getMetaType(inputColumn).type;
    if (type == 'F') {
        binding.wType = DBTYPE_R8;
        binding.cbMaxLen = sizeof(double);
        binding.bPrecision = tableColumn.bPrecision;
        binding.bScale = tableColumn.bScale;
    } else if (type == 'K') {
        binding.wType = DBTYPE_STR;
        binding.cbMaxLen = keyDigits + 1;
    } else {
        // minColSize can only add room, and a negative one counts as 0. A limit of 10 characters
        // needs 22 bytes; a minColSize of 100 makes that 100, but fill still holds the text to 20.
        binding.cbMaxLen = std::max(roomForText(tableColumn), DBLENGTH(std::max(minColSize, 0)));
    }
    bindings.push_back(binding);
    sources.push_back({inputColumn, limitInBytes(tableColumn)});
    rowSize = (binding.obValue + binding.cbMaxLen + 7) / 8 * 8;
}

std::optional<ParameterRecord::Overflow> ParameterRecord::fill(const OneRow& row, unsigned char* record) const
{
    // The columns are taken from last to first, so of two texts that are too long the later column
    // is reported.
    for (std::size_t i = bindings.size(); i-- > 0;) {
        const DBBINDING& binding = bindings[i];
        const auto& [inputColumn, maxTextBytes] = sources[i];
        const Cell cell = row.cell(inputColumn);
        unsigned char* value = record + binding.obValue;
        std::optional<DBLENGTH> copied;
        if (binding.wType == DBTYPE_R8) {
            copied = copyDouble(cell, value);
        } else if (binding.wType == DBTYPE_STR) {
            copied = copyKey(cell, value);
        } else {
            const CellText text(cell);
            if (DBLENGTH(text.byteCount()) > maxTextBytes.value_or(binding.cbMaxLen - terminatorBytes))
                return Overflow{inputColumn, maxTextBytes.has_value()};
            copied = copyText(text, value);
        }
        // For a missing value the status alone counts; the value's bytes keep what an earlier row
        // left.
        const DBSTATUS status = copied ? DBSTATUS_S_OK : DBSTATUS_S_ISNULL;
        const DBLENGTH length = copied.value_or(0);
        // Copied bytewise because the offsets need not suit the types, such as a length of 8 bytes
        // at offset 4.
        std::memcpy(record + binding.obStatus, &status, sizeof status);
        std::memcpy(record + binding.obLength, &length, sizeof length);
    }
    return std::nullopt;
}

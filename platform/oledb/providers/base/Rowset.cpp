/*
 * Serves rows to a consumer from blocks that a subclass fetches, and converts their values into
 * the consumer's record. GetNextRows hands out row numbers as handles, GetData writes the bound
 * columns of a held row, and ReleaseRows must give the rows back before the next fetch. This order
 * protects the data: a block is replaced only when no row of it is held. Each value is written
 * with a status, so one that cannot be converted does not spoil the rest of the row.
 */
#include "provider/Rowset.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

namespace {

using Kind = RowsetValue::Kind;

/// What a conversion tells about the value that it wrote.
struct Written {
    DBSTATUS status;
    DBLENGTH length = 0;
};

/// As much as fits before a terminator. The length is that of the whole text.
template<class Unit>
Written writeText(const void* text, std::size_t size, const DBBINDING& binding, unsigned char* slot)
{
    // With 8 bytes for UTF-16, `room` is 4, so three units and the terminator fit. A text of five
    // units is written as three, with the status for truncation and a length of 10 bytes, from
    // which the consumer can tell how large a buffer it needs.
    const std::size_t room = binding.cbMaxLen / sizeof(Unit);
    if (room > 0 && (binding.dwPart & DBPART_VALUE)) {
        const std::size_t bytes = std::min(size, room - 1) * sizeof(Unit);
        // An empty text may come with a null pointer, which memcpy must not be given even for 0
        // bytes.
        if (bytes > 0)
            std::memcpy(slot, text, bytes);
        std::memset(slot + bytes, 0, sizeof(Unit));
    }
    return {size < room ? DBSTATUS_S_OK : DBSTATUS_S_TRUNCATED, size * sizeof(Unit)};
}

Written writeNumber(double number, const DBBINDING& binding, unsigned char* slot)
{
    if (binding.dwPart & DBPART_VALUE)
        std::memcpy(slot, &number, sizeof number);
    return {DBSTATUS_S_OK, sizeof number};
}

QString textOf(const RowsetValue& value)
{
    // std::to_chars writes the shortest digits that read back as the same double, whatever the
    // locale. 32 characters are enough for that.
    if (value.kind == Kind::Number || value.kind == Kind::RoundedNumber) {
        char digits[32];
        return QString::fromLatin1(digits,
                                   int(std::to_chars(digits, std::end(digits), value.number).ptr - digits));
    }
    QString text(int(value.size), Qt::Uninitialized);
    // Copied as bytes, because the provider's text need not be aligned for 16-bit units.
    if (value.size > 0)
        std::memcpy(text.data(), value.units, value.size * sizeof(QChar));
    return text;
}

/// For a binding of another type than the value's own.
Written writeConverted(const RowsetValue& value, const DBBINDING& binding, unsigned char* slot)
{
    // Conversions go through text, so that each kind of value needs to be turned into a string
    // only once, here, and each target type needs to be read from one.
    const QString text = textOf(value);
    if (binding.wType == DBTYPE_WSTR)
        return writeText<char16_t>(text.constData(), text.size(), binding, slot);
    if (binding.wType == DBTYPE_STR) {
        const QByteArray bytes = text.toUtf8();
        return writeText<char>(bytes.constData(), bytes.size(), binding, slot);
    }
    bool isNumber = false;
    // A text such as `abc` is no number: its slot is left untouched and only the status tells of
    // it.
    const double number = text.toDouble(&isNumber);
    return isNumber ? writeNumber(number, binding, slot) : Written{DBSTATUS_E_CANTCONVERTVALUE};
}

Written writeValue(const RowsetValue& value, const DBBINDING& binding, unsigned char* slot)
{
    // The common pairs of value and binding are written directly, without a temporary string.
    if (value.kind == Kind::Number && binding.wType == DBTYPE_R8)
        return writeNumber(value.number, binding, slot);
    // As a conversion that loses digits says.
    if (value.kind == Kind::RoundedNumber && binding.wType == DBTYPE_R8)
        return {DBSTATUS_S_TRUNCATED, writeNumber(value.number, binding, slot).length};
    if (value.kind == Kind::Text && binding.wType == DBTYPE_WSTR)
        return writeText<char16_t>(value.units, value.size, binding, slot);
    // Null and unconvertible values must be sorted out before the conversion, as textOf would
    // treat them as text. The slot is not written and the length is 0.
    if (value.kind == Kind::Null)
        return {DBSTATUS_S_ISNULL};
    if (value.kind == Kind::Unconvertible)
        return {DBSTATUS_E_CANTCONVERTVALUE};
    Written written = writeConverted(value, binding, slot);
    // The provider had already cut this text, so it counts as truncated even if the rest fits into
    // the consumer's buffer.
    if (value.kind == Kind::CutText && written.status == DBSTATUS_S_OK)
        written.status = DBSTATUS_S_TRUNCATED;
    return written;
}

} // namespace

HRESULT Rowset::GetColumnInfo(DBORDINAL* count, DBCOLUMNINFO** info, OLECHAR** names)
{
    // The names share one allocation, each with its terminator: `a` and `bc` take 2 + 3 = 5 units.
    // The consumer frees two blocks, the column array and the names.
    std::size_t units = 0;
    for (const RowsetColumn& column : columns)
        units += column.name.size() + 1;
    *count = columns.size();
    *info = static_cast<DBCOLUMNINFO*>(CoTaskMemAlloc(columns.size() * sizeof(DBCOLUMNINFO)));
    *names = static_cast<OLECHAR*>(CoTaskMemAlloc(units * sizeof(OLECHAR)));

    OLECHAR* name = *names;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const RowsetColumn& column = columns[i];
        // The allocated memory holds no objects yet, so each is constructed in place. Ordinals
        // start at 1, as in the bindings.
        new (*info + i)
            DBCOLUMNINFO{name, i + 1, column.flags, column.size, column.type, column.precision, column.scale};
        // Copies the terminator too, and moves on to where the next name starts.
        name = std::copy_n(oleText(column.name), column.name.size() + 1, name);
    }
    return S_OK;
}

HRESULT Rowset::GetNextRows(HCHAPTER, DBROWCOUNT skip, DBROWCOUNT count, DBCOUNTITEM* obtained, HROW** rows)
{
    *obtained = 0;
    if (skip != 0 || count < 1 || !*rows)
        return refuse(E_INVALIDARG, "Rows are fetched in order, into the caller's array.");
    // Held rows may lie in the current block, which the fetch below could replace.
    if (heldCount > 0)
        return refuse(DB_E_ROWSNOTRELEASED, "The rows of the last fetch have not been released.");
    // A new block is fetched only when the last one is used up. If a request for 40 rows brings a
    // block of 50, the first call gives 40 and the next 10 with DB_S_ROWLIMITEXCEEDED; the one
    // after that fetches again. A failed fetch leaves the position as it was.
    if (nextRow == blockEnd && !hasEnded) {
        std::size_t rowCount = 0;
        if (const HRESULT result = fetchBlock(count, rowCount); FAILED(result))
            return result;
        blockStart = nextRow;
        blockEnd = blockStart + rowCount;
        // Only an empty block means the end, so a short one does not. Once the end is reached,
        // later calls report it without asking the subclass again.
        hasEnded = rowCount == 0;
    }
    *obtained = heldCount = std::min<std::size_t>(count, blockEnd - nextRow);
    firstHeld = nextRow;
    nextRow += heldCount;
    std::iota(*rows, *rows + heldCount, firstHeld);
    return hasEnded ? DB_S_ENDOFROWSET : heldCount < std::size_t(count) ? DB_S_ROWLIMITEXCEEDED : S_OK;
}

HRESULT Rowset::GetData(HROW row, HACCESSOR handle, void* record)
{
    const Accessor* accessor = findAccessor(handle);
    if (!accessor)
        return refuseAccessor();
    // A held row lies in the current block, which keeps `row - blockStart` within it.
    if (!isHeld(row))
        return refuseRow();
    const RowsetValue* values = valuesOf(row - blockStart);
    // The subclass has already raised the error, so raising another here would hide the reason.
    if (!values)
        return E_FAIL;

    auto* const bytes = static_cast<unsigned char*>(record);
    HRESULT result = S_OK;
    for (const DBBINDING& binding : accessor->bindings) {
        // CreateAccessor has checked the ordinal against the number of columns. Length and status
        // are copied as bytes, since the consumer's offsets need not be aligned.
        const Written written = writeValue(values[binding.iOrdinal - 1], binding, bytes + binding.obValue);
        if (binding.dwPart & DBPART_LENGTH)
            std::memcpy(bytes + binding.obLength, &written.length, sizeof written.length);
        if (binding.dwPart & DBPART_STATUS)
            std::memcpy(bytes + binding.obStatus, &written.status, sizeof written.status);
        // The remaining columns are still written. The consumer learns from the statuses which
        // value failed.
        if (written.status == DBSTATUS_E_CANTCONVERTVALUE)
            result = DB_S_ERRORSOCCURRED;
    }
    return result;
}

HRESULT Rowset::ReleaseRows(DBCOUNTITEM count, const HROW* rows, const std::uint32_t*, unsigned*,
                            DBROWSTATUS*)
{
    // The rows may come back in several calls; the next fetch is refused until the count reaches
    // 0. Comparing with `heldCount` first keeps the unsigned subtraction from wrapping around.
    if (count > heldCount || !std::all_of(rows, rows + count, [this](HROW row) { return isHeld(row); }))
        return refuseRow();
    heldCount -= count;
    return S_OK;
}

/*
 * Fetches a result and hands out its values, by one of two ways that the constructor chooses.
 * Usually the columns that are not long are bound to slots in one allocation, which each fetch()
 * fills with a block of rows. Long columns, or all columns when sizes cannot be relied on or
 * binding beside long ones is not wanted, are read singly with SQLGetData into a buffer that
 * grows. A source width of 0 marks a column that is read singly. unusualValue() joins both ways,
 * and then repairs bits and converts UTF-8 where needed.
 */
#include "odbcapi/ResultReader.h"

#include <QTextCodec>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using Kind = OdbcColumn::Kind;
using State = OdbcValue::State;

namespace {

/// Wide rows get a shorter block than was asked for, rather than all the memory.
constexpr std::size_t largestBlockBytes = 256 << 20;
// Room for the first read of a value. readGrowing() enlarges the buffer from there and keeps it
// for later rows.
constexpr std::size_t firstReadBytes = 2000;

/// A multiple of 8: doubles stay aligned, and drivers split no UTF-16 unit.
std::size_t aligned(std::size_t bytes)
{
    return (bytes + 7) / 8 * 8;
}

// A text of size 10 gets 4 * 10 + 16 = 56 bytes, a binary value of that size 16. An unknown size
// counts as 255, which gives a text 1040.
std::size_t slotWidth(const OdbcColumn& column, int minimumCharacters)
{
    if (column.kind == Kind::Double)
        return sizeof(double);
    constexpr std::size_t sizeWhenUnknown = 255;
    // The inner maximum keeps a negative minimum from becoming a huge unsigned number.
    const std::size_t size = std::max<std::size_t>(column.size > 0 ? column.size : sizeWhenUnknown,
                                                   std::max(minimumCharacters, 1));
    // A character takes up to four bytes, in UTF-16 as in UTF-8. No size counts a sign or a terminator.
    return aligned(column.kind == Kind::Binary ? size : 4 * size + 16);
}

/// Turns the character 0 or 1 into its digit. A driver may have taken the 0 for the end of the text.
void repairBit(OdbcValue& value, std::size_t unitSize)
{
    // An empty value reads as 0. A value that already is a digit keeps its meaning.
    const char16_t unit = value.size == 0 ? 0 : unitSize == 1 ? value.bytes()[0] : value.text()[0];
    const char16_t digit = unit == 0 || unit == u'0' ? u'0' : u'1';
    if (unitSize == 1)
        *value.data = static_cast<unsigned char>(digit);
    else
        std::memcpy(value.data, &digit, sizeof digit);
    value.size = unitSize;
}

/// A UTF-8 text as UTF-16, in `storage`.
OdbcValue widened(const OdbcValue& text, std::u16string& storage)
{
    static const QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    // With this flag a leading U+FEFF stays in the text as part of the value.
    QTextCodec::ConverterState keepingByteOrderMark(QTextCodec::IgnoreHeader);
    const QString units = utf8->toUnicode(text.bytes().data(), int(text.size), &keepingByteOrderMark);
    // The headroom is counted in bytes, the string in units of two. The result points into
    // `storage`, and holds only until that is next changed.
    storage.resize(OdbcValue::headroom / 2);
    storage.append(reinterpret_cast<const char16_t*>(units.constData()), units.size());
    return {text.state, reinterpret_cast<unsigned char*>(storage.data()) + OdbcValue::headroom,
            2 * std::size_t(units.size())};
}

/// Replaces a text by its number, in place.
OdbcValue parsedNumber(const OdbcValue& text)
{
    const char* begin = text.bytes().data();
    const char* end = begin + text.size;
    double number = 0;
    // The whole text must be a number: an empty one, or 12abc, is refused, and so is one beyond
    // the range of a double.
    if (const auto [rest, error] = std::from_chars(begin, end, number); error != std::errc() || rest != end)
        return {State::NotANumber};

    constexpr double exactIntegers = 0x1p53;
    std::int64_t integer = 0;
    // From 2^53 on, a double skips integers: 9007199254740993 becomes ...992 and counts as
    // rounded, while ...994 is exact. From 2^63 on, the cast to 64 bits would overflow, so that
    // test comes before it.
    const bool isRounded = std::abs(number) >= exactIntegers &&
                           std::from_chars(begin, end, integer).ptr == end &&
                           (number >= 0x1p63 || std::int64_t(number) != integer);
    // This overwrites the text, so both parses must be over. Even a one-digit text has room for a
    // double, as its buffer starts with firstReadBytes.
    std::memcpy(text.data, &number, sizeof number);
    return {isRounded ? State::Rounded : State::Whole, text.data, sizeof number};
}

} // namespace

OdbcResultReader::OdbcResultReader(OdbcStatement& statement, OdbcColumns columns, const Options& options)
    : statement(statement), described(std::move(columns)), sources(described.size())
{
    // This must be settled before chooseSources(), which gives widths only to columns that will be
    // bound.
    valueByValue =
        !statement.driver().describesSizes() || (hasLongColumn() && !options.bindsBesideLongColumns);
    chooseSources(options);
    if (valueByValue)
        return;
    // SQLGetData reads from the row at the cursor, so a result with a long column is not given a
    // larger block.
    if (!hasLongColumn())
        chooseBlockRows(options.blockRows);
    bindBlock();
}

OdbcResultReader::~OdbcResultReader()
{
    if (!block)
        return;
    // The statement may live on, and its next fetch would write to the freed slots and counters.
    SQLFreeStmt(statement, SQL_UNBIND);
    statement.setAttribute(SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
    statement.setAttribute(SQL_ATTR_ROW_STATUS_PTR, nullptr);
    statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, odbcValue(1));
}

bool OdbcResultReader::hasLongColumn() const
{
    return std::ranges::any_of(described, &OdbcColumn::isLong);
}

bool OdbcResultReader::isRawBit(int column) const
{
    return described[column].sqlType == SQL_BIT && statement.driver().givesRawBits();
}

void OdbcResultReader::chooseSources(const Options& options)
{
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const OdbcColumn& column = described[i];
        Source& source = sources[i];
        // Such a column is requested as SQL_C_CHAR, and unusualValue() makes UTF-16 of it.
        source.isWidened = column.kind == Kind::Text && options.utf16 && statement.driver().prefersUtf8Values;
        if (column.kind == Kind::Binary)
            source.cType = SQL_C_BINARY;
        else if (column.kind == Kind::Text)
            source.cType = options.utf16 && !source.isWidened ? SQL_C_WCHAR : SQL_C_CHAR;
        else if (statement.driver().mixesTypesInColumn())
            source.cType = SQL_C_CHAR;
        source.terminator = source.cType == SQL_C_WCHAR ? 2 : source.cType == SQL_C_CHAR ? 1 : 0;
        if (!valueByValue && !column.isLong) {
            source.width = slotWidth(column, options.minimumCharacters);
            // A driver uses part of the slot for the terminator: of 56 bytes, 54 remain for UTF-16
            // and 55 for UTF-8.
            source.room = source.width - source.terminator;
        }
    }
}

void OdbcResultReader::chooseBlockRows(int wanted)
{
    // Starting at 1 avoids a division by zero when there are no columns.
    std::size_t rowBytes = 1;
    for (const Source& source : sources)
        rowBytes += source.width + sizeof(SQLLEN);
    // With 8-byte lengths, a single text column of size 1000000 takes 4000025 bytes a row here, so
    // 1000 wanted rows become 67. At least one row remains, however wide.
    blockRows = std::max<std::size_t>(1, std::min<std::size_t>(wanted, largestBlockBytes / rowBytes));
    // A driver may also choose a smaller block, and say so with information.
    blockRefused = !SQL_SUCCEEDED(statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, odbcValue(blockRows))) ||
                   !SQL_SUCCEEDED(statement.setAttribute(SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched));
    if (blockRefused) {
        blockRows = 1;
        statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, odbcValue(1));
    }
}

void OdbcResultReader::bindBlock()
{
    // Each bound column has its own area: the lengths of all rows, then the headroom, then the
    // slots of all rows.
    const auto areaBytes = [&](const Source& source) {
        return source.width == 0 ? 0 : blockRows * (sizeof(SQLLEN) + source.width) + OdbcValue::headroom;
    };
    // calloc may answer a request for 0 bytes with null, which would look like a lack of memory.
    std::size_t total = 1;
    for (const Source& source : sources)
        total += areaBytes(source);
    rowStatuses.assign(blockRows, SQL_ROW_SUCCESS);
    // From calloc, the part of a slot that no value reaches takes no memory.
    block.reset(static_cast<unsigned char*>(std::calloc(total, 1)));
    if (!block)
        throw std::bad_alloc();
    statement.setAttribute(SQL_ATTR_ROW_STATUS_PTR, rowStatuses.data());

    unsigned char* area = block.get();
    for (int i = 0; i < int(sources.size()); ++i) {
        Source& source = sources[i];
        if (source.width == 0)
            continue;
        source.lengths = reinterpret_cast<SQLLEN*>(area);
        source.firstSlot = area + blockRows * sizeof(SQLLEN) + OdbcValue::headroom;
        area += areaBytes(source);
        source.isPlain = !isRawBit(i) && !source.isWidened;
        if (!SQL_SUCCEEDED(
                SQLBindCol(statement, i + 1, source.cType, source.firstSlot, source.width, source.lengths))) {
            // The constructor has no result to return, so each fetch() reports this failure
            // instead.
            bindFailure = statement.diagnostics();
            return;
        }
    }
}

OdbcResultReader::Fetched OdbcResultReader::fetch()
{
    row = rowsFetched = 0;
    remarks.clear();
    if (bindFailure) {
        answer = SQL_ERROR;
        remarks = *bindFailure;
        return Fetched::Failed;
    }

    answer = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
    // For single rows the return code decides, because the driver may have no counter to write to.
    // The minimum keeps `row` within the arrays if a driver reports too many.
    rowsFetched = !SQL_SUCCEEDED(answer) ? 0 : blockRows == 1 ? 1 : std::min(rowsFetched, blockRows);
    if (answer == SQL_SUCCESS || answer == SQL_NO_DATA)
        return rowsFetched > 0 ? Fetched::Rows : Fetched::End;

    remarks = statement.diagnostics();
    // One bad row fails the whole block, and none of its rows are handed out.
    if (rowsFetched == 0 || hasFailedRow()) {
        rowsFetched = 0;
        return Fetched::Failed;
    }
    // State 01004 says that a value was cut, which boundValue() finds out from the lengths.
    std::erase_if(remarks, [](const OdbcDiagnostic& record) { return record.state == "01004"; });
    return Fetched::Rows;
}

bool OdbcResultReader::hasFailedRow() const
{
    return block && std::count(rowStatuses.data(), rowStatuses.data() + rowsFetched, SQL_ROW_ERROR) > 0;
}

OdbcValue OdbcResultReader::unusualValue(int column)
{
    Source& source = sources[column];
    OdbcValue value = source.width > 0 ? boundValue(column) : singleValue(column);
    // The repair works in the driver's own encoding, so it must precede the widening.
    if (value.state == State::Whole && isRawBit(column))
        repairBit(value, source.terminator);
    return value.data && source.isWidened ? widened(value, source.widened) : value;
}

OdbcValue OdbcResultReader::boundValue(int column)
{
    const Source& source = sources[column];
    const SQLLEN length = source.lengths[row];
    if (length < 0 && length != SQL_NO_TOTAL)
        return {State::Null};
    // SQL_NO_TOTAL is negative and turns into a huge unsigned number, so it counts as too long. A
    // double has a fixed size and is whole whatever length is given.
    if (SQLULEN(length) <= source.room || source.cType == SQL_C_DOUBLE)
        return {State::Whole, source.slot(row), std::min<std::size_t>(length, source.room)};

    // SQLSetPos counts rows from 1, and makes SQLGetData read from that row. If either fails, the
    // beginning in the slot still serves.
    if (statement.driver().rereadsInBlock() &&
        SQL_SUCCEEDED(SQLSetPos(statement, row + 1, SQL_POSITION, SQL_LOCK_NO_CHANGE)))
        if (const OdbcValue whole = readGrowing(column); whole.state == State::Whole)
            return whole;

    OdbcValue beginning{State::Cut, source.slot(row), source.room};
    // A cut between the halves of a surrogate pair would leave an invalid last unit.
    if (source.cType == SQL_C_WCHAR && QChar::isHighSurrogate(beginning.text().back()))
        beginning.size -= 2;
    return beginning;
}

OdbcValue OdbcResultReader::singleValue(int column)
{
    if (sources[column].cType == SQL_C_DOUBLE)
        return readDouble(column);
    const OdbcValue value = readGrowing(column);
    // A number that was requested as text is parsed here, so that a column of mixed types can
    // report what is no number.
    return value.state == State::Whole && described[column].kind == Kind::Double ? parsedNumber(value)
                                                                                 : value;
}

OdbcValue OdbcResultReader::readDouble(int column)
{
    std::vector<unsigned char>& buffer = sources[column].buffer;
    buffer.resize(OdbcValue::headroom + sizeof(double));
    unsigned char* data = buffer.data() + OdbcValue::headroom;
    SQLLEN length = 0;
    // Success with information is refused too, since the value may not have arrived intact.
    if (SQLGetData(statement, column + 1, SQL_C_DOUBLE, data, sizeof(double), &length) != SQL_SUCCESS)
        return {State::Unreadable};
    return length == SQL_NULL_DATA ? OdbcValue{State::Null} : OdbcValue{State::Whole, data, sizeof(double)};
}

// Reads a value in parts until one fits. Of 5000 bytes of UTF-16, a first read with 2000 on offer
// brings 1998 and a terminator; the second reports 3002 left, which now fit, and the sizes add up
// to 5000.
OdbcValue OdbcResultReader::readGrowing(int column)
{
    Source& source = sources[column];
    std::vector<unsigned char>& buffer = source.buffer;
    if (buffer.empty())
        buffer.resize(OdbcValue::headroom + firstReadBytes);

    for (std::size_t size = 0;;) {
        unsigned char* data = buffer.data() + OdbcValue::headroom;
        const std::size_t offered = buffer.size() - OdbcValue::headroom - size;
        SQLLEN length = 0; // of all that was left before this read
        const SQLRETURN result =
            SQLGetData(statement, column + 1, source.cType, data + size, offered, &length);
        // The earlier parts were already everything. Without any, the same answer falls through to
        // Unreadable.
        if (result == SQL_NO_DATA && size > 0)
            return {State::Whole, data, size};
        if (!SQL_SUCCEEDED(result))
            return {size == 0 ? State::Unreadable : State::BrokenOff};
        if (length < 0 && length != SQL_NO_TOTAL)
            return {State::Null};

        const std::size_t room = offered - source.terminator;
        if (SQLULEN(length) <= room)
            return {State::Whole, data, size + length};
        // Without a total the buffer just doubles. Otherwise it also has to hold all that was
        // reported, with some bytes over for the terminator.
        const std::size_t needed = length == SQL_NO_TOTAL ? 0 : OdbcValue::headroom + size + length + 20;
        buffer.resize(aligned(std::max(2 * buffer.size(), needed)));
        // The terminator is not counted, so the next part overwrites it. The resize may have moved
        // the buffer, which is why `data` is taken anew in each round.
        size += room;
    }
}

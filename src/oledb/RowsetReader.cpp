/*
 * Reads a query's result in blocks of row handles and turns each row into cells. start lays out
 * the record, makes the accessor and fetches the first block; readRow then copies one row at a
 * time into the record and fetches the next block when the current one is used up. Numbers and
 * texts are not copied out: their cells point into the record, so they hold only until the next
 * readRow. Values that arrive cut, rounded or unreadable are reported to losses.
 */
#include "oledb/RowsetReader.h"

#include "connections/OleDBErrors.h"
#include "oledb/DbStatusCells.h"

#include <algorithm>

namespace {

bool isBlank(const unsigned char* unit)
{
    const auto character = loadUnaligned<char16_t>(unit);
    return character == u' ' || character == u'\t';
}

/// Makes the cell where the text lies: its header goes into the room before the slot, or over blanks.
Cell textCellInPlace(unsigned char* slot, DBLENGTH length, DBLENGTH slotSize)
{
    if (std::int64_t(length) < 0)
        return missingTextCell;
    unsigned char* start = slot;
    // Held to the slot and rounded down to whole characters: a length of 7 bytes gives 6.
    unsigned char* end = slot + std::min(length, slotSize) / 2 * 2;
    // Blanks at the end are dropped only from a text shorter than its slot, those at the start
    // from any text. Ten bytes of "  ab " become two characters, with start 4 bytes into the slot.
    // A text of blanks alone becomes empty.
    while (end > start && length < slotSize && isBlank(end - 2))
        end -= 2;
    while (start < end && isBlank(start))
        start += 2;
    const std::ptrdiff_t units = (end - start) / 2;
    // Tested before the count is narrowed to int for the header.
    if (units > maxTextCellUnits)
        throwTextTooLong();
    return prependTextCellHeader(start, int(units));
}

} // namespace

RowsetReader::~RowsetReader()
{
    // The rows go back first, and the accessor only if start got as far as making it.
    releaseRows();
    if (accessor)
        accessors->ReleaseAccessor(accessor, nullptr);
}

RowsetReader::Outcome RowsetReader::start(std::span<const DBCOLUMNINFO> columns, int maxColSizeInByte,
                                          int rowSetBufferSize)
{
    layOutRecord(columns, maxColSizeInByte);
    // Kept in a member because statusCellOf passes a bare pointer to its characters.
    maxColSizeRemedy =
        QString("Raise maxColSizeInByte (now %1) to read them whole.").arg(maxColSizeInByte).toUtf8();
    blockSize = rowSetBufferSize;
    rowHandles = std::make_unique_for_overwrite<HROW[]>(blockSize);
    if (oleDBFailed(rowset.query(accessors), label, 401) ||
        oleDBFailed(accessors->CreateAccessor(DBACCESSOR_ROWDATA, bindings.size(), bindings.data(), 0,
                                              &accessor, nullptr),
                    label, 402))
        return Outcome::Failure;
    // The first block is fetched here, so an empty result gives Outcome::End at once. Outcome::Row
    // means that rows are waiting, not that one has been read.
    return fetchBlock();
}

/// For each column: its length, its status, room for a cell's header, and its value on a multiple of 8.
void RowsetReader::layOutRecord(std::span<const DBCOLUMNINFO> columns, std::size_t maxColSizeInByte)
{
    constexpr std::size_t valueOffset = sizeof(DBLENGTH) + sizeof(DBSTATUS) + maxTextCellHeaderSize;
    std::size_t size = 0;
    for (const DBCOLUMNINFO& column : columns) {
        const bool isNumber = isFloatingPoint(column);
        const std::size_t slotSize = isNumber ? sizeof(double) : maxColSizeInByte;
        bindings.push_back({.iOrdinal = column.iOrdinal,
                            .obValue = size + valueOffset,
                            .obLength = size,
                            .obStatus = size + sizeof(DBLENGTH),
                            .cbMaxLen = slotSize,
                            .wType = isNumber ? DBTYPE_R8 : DBTYPE_WSTR});
        // A slot of 100 bytes takes 104, which keeps the following columns in step with multiples
        // of 8.
        size += valueOffset + (slotSize + 7) / 8 * 8;
    }
    // Not cleared, so that a generous slot costs only the memory that its values touch.
    record = std::make_unique_for_overwrite<unsigned char[]>(size);
}

RowsetReader::Outcome RowsetReader::readRow(Cell* cells, qint64 rowNumber)
{
    if (currentRow == nRowsObtained)
        if (const Outcome outcome = fetchBlock(); outcome != Outcome::Row)
            return outcome;
    unsigned char* const values = record.get();
    // Overwrites the record, and with it the cells given out for the row before.
    if (oleDBFailed(rowset->GetData(rowHandles[currentRow++], accessor, values), label, 411))
        return Outcome::Failure;
    for (int column = 0; column < int(bindings.size()); ++column)
        *cells++ = cellOf(column, values, rowNumber);
    return Outcome::Row;
}

Cell RowsetReader::cellOf(int column, unsigned char* values, qint64 rowNumber)
{
    const DBBINDING& binding = bindings[column];
    const auto status = loadUnaligned<DBSTATUS>(values + binding.obStatus);
    unsigned char* slot = values + binding.obValue;
    if (binding.wType == DBTYPE_R8)
        return numberCellOf(column, status, slot, rowNumber);
    // The length and the text are used only when the status is DBSTATUS_S_OK.
    if (status != DBSTATUS_S_OK)
        return statusCellOf(column, status, rowNumber);
    return textCellInPlace(slot, loadUnaligned<DBLENGTH>(values + binding.obLength), binding.cbMaxLen);
}

Cell RowsetReader::numberCellOf(int column, DBSTATUS status, unsigned char* slot, qint64 rowNumber)
{
    using Kind = ValueLosses::Kind;
    if (status == DBSTATUS_S_OK)
        return slot;
    if (status == DBSTATUS_S_ISNULL)
        return &missingDoubleCell;
    // A provider says so of a number that it could give only rounded, such as an integer beyond 2^53.
    if (status == DBSTATUS_S_TRUNCATED) {
        // The rounded number is still delivered: 9007199254740993, for example, can arrive only as
        // a neighbour such as 9007199254740992.
        losses.note(
            Kind::RoundedInteger, column, rowNumber,
            [&] { return "now " + QString::number(loadUnaligned<double>(slot), 'g', 17); },
            "Cast the column to text in the query to keep every digit.");
        return slot;
    }
    // Any other status leaves no usable number, so the cell is missing and the reason is noted.
    losses.note(
        Kind::Unreadable, column, rowNumber, [&] { return qStringFromBytes(dbStatusCells::of(status)); },
        "Cast the column to text in the query to see what it holds.");
    return &missingDoubleCell;
}

Cell RowsetReader::statusCellOf(int column, DBSTATUS status, qint64 rowNumber)
{
    if (status == DBSTATUS_S_TRUNCATED) {
        // For a cut value the provider gives the full length, so 5000 bytes are reported as 2500
        // characters. The part that did arrive is not used; the cell shows the status instead.
        const DBLENGTH bytes = loadUnaligned<DBLENGTH>(record.get() + bindings[column].obLength);
        losses.note(
            ValueLosses::Kind::Cut, column, rowNumber,
            [&] { return QString("a text of %1 characters").arg(bytes / 2); }, maxColSizeRemedy.constData());
    } else if (status != DBSTATUS_S_ISNULL) {
        losses.note(
            ValueLosses::Kind::Marked, column, rowNumber,
            [&] { return qStringFromBytes(dbStatusCells::of(status)); }, "");
    }
    return dbStatusCells::of(status);
}

RowsetReader::Outcome RowsetReader::fetchBlock()
{
    currentRow = 0;
    // As handles is not null, the provider fills this array of blockSize entries and allocates
    // none of its own.
    HROW* handles = rowHandles.get();
    // The old handles have to be released first, since the new ones overwrite them in rowHandles.
    if (oleDBFailed(releaseRows(), label, 421) ||
        oleDBFailed(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, blockSize, &nRowsObtained, &handles), label,
                    422))
        return Outcome::Failure;
    // The count decides, so a short last block is still delivered and the end shows at the fetch
    // after it.
    return nRowsObtained > 0 ? Outcome::Row : Outcome::End;
}

HRESULT RowsetReader::releaseRows()
{
    // The count is cleared before the call, so that neither a failure here nor the destructor
    // leads to a second release of the same rows.
    const DBCOUNTITEM count = std::exchange(nRowsObtained, 0);
    return count > 0 ? rowset->ReleaseRows(count, rowHandles.get(), nullptr, nullptr, nullptr) : S_OK;
}

/*
 * Fills one record with a key, a text and a number, and checks that the bytes outside the bindings
 * stay untouched.
 */
#include "oledb/ParameterRecord.h"
#include "common/Cells.h"
#include "support/Table.h"

#include <gtest/gtest.h>

namespace {

DBCOLUMNINFO tableColumn(DBTYPE type, DBLENGTH size)
{
    DBCOLUMNINFO column{};
    column.wType = type;
    column.ulColumnSize = size;
    column.iOrdinal = 1;
    return column;
}

} // namespace

// The provider owns only the bytes that a binding gives it: a value, with its terminator, must stay in them.
TEST(ParameterRecord, WritesEachValueWithinTheRoomOfItsBinding)
{
    const Table input{{"id:K", "v", "x:F"}, {}};
    OneRow row;
    row.copyMeta(input.metaData());
    RowBuffer cells;
    const QString text = "abcd";
    // This is 2^32 - 3. It is sent as text, whose ten digits and terminator need more room than
    // the 8 bytes of the table's column.
    row.getAllColForWrite()[0] = makeKeyCell(cells, 4294967293u);
    // Four characters fill the column's size of 4 exactly, so the terminator needs room beyond it.
    row.getAllColForWrite()[1] = makeTextCell(cells, text.constData(), text.size());
    row.getAllColForWrite()[2] = makeDoubleCell(cells, 0.5);

    ParameterRecord record;
    record.addColumn(row, 0, tableColumn(DBTYPE_I8, 8), true, 0);
    record.addColumn(row, 1, tableColumn(DBTYPE_WSTR, 4), true, 0);
    record.addColumn(row, 2, tableColumn(DBTYPE_R8, 8), true, 0);
    constexpr unsigned char untouched = 0xA5;
    // The buffer is made after the last addColumn(), when rowSize covers every column. The filler
    // shows which bytes were written.
    std::vector<unsigned char> bytes(record.rowSize, untouched);
    ASSERT_FALSE(record.fill(row, bytes.data()));

    // Marks the status, the length and the cbMaxLen bytes of the value of each binding.
    std::vector<bool> owned(bytes.size());
    for (const DBBINDING& binding : record.bindings) {
        std::fill_n(owned.begin() + binding.obStatus, sizeof(DBSTATUS), true);
        std::fill_n(owned.begin() + binding.obLength, sizeof(DBLENGTH), true);
        std::fill_n(owned.begin() + binding.obValue, binding.cbMaxLen, true);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_TRUE(owned[i] || bytes[i] == untouched) << "byte " << i << " lies outside every binding";
    const DBBINDING& key = record.bindings[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + key.obValue)), "4294967293");
}

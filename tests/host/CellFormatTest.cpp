/*
 * Checks the byte form of cells and of buffered rows by writing them, reading them back and
 * comparing. The text tests follow the header as it grows with the length, the next one separates
 * missing values from ones that look alike, and the last packs 2000 rows into one store before it
 * reads any of them.
 */
#include "common/Cells.h"
#include "host/BufferWriter.h"
#include "support/Table.h"

TEST(TextCell, HeadersGrowAtTheirBoundaries)
{
    // The lengths stand in pairs around each point where the header gains a byte: 125 needs one
    // and 126 two, 16254 two and 16255 three, 2080766 three and 2080767 four.
    const std::pair<int, const char*> headers[] = {
        {0, "81"},       {125, "fe"},       {126, "7f80"},       {127, "0081"},
        {16254, "7ffe"}, {16255, "007f80"}, {2080766, "7f7ffe"}, {2080767, "00007f80"},
    };
    for (const auto& [n, header] : headers) {
        const QString text = n ? QString(n, u'é') : "";
        std::vector<unsigned char> cell(memConsumptionInByte(n));
        // The buffer has exactly the size that memConsumptionInByte promises, so the writer must
        // end at its last byte.
        EXPECT_EQ(bytesFromQString(cell.data(), text), cell.data() + cell.size()) << n;
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(cell.data()), textCellHeaderSize(n)).toHex(), header);
        EXPECT_EQ(textCellBytes(cell.data()), int(cell.size()));
        EXPECT_TRUE(qStringFromBytes(cell.data()) == text) << n;
        // An empty text is present and must not come back as a null string, which stands for a
        // missing one.
        EXPECT_FALSE(qStringFromBytes(cell.data()).isNull());
        // Given the place where the text starts, the header is written in front of it and must
        // begin at the cell's first byte.
        EXPECT_EQ(prependTextCellHeader(cell.data() + textCellHeaderSize(n), n), cell.data());
    }
}

TEST(TextCell, TheLongestHeaderEndsAtItsFourthByte)
{
    // No text follows this header, so the size has to come from the header alone.
    unsigned char header[maxTextCellHeaderSize];
    EXPECT_EQ(writeTextCellHeader(header, maxTextCellUnits), std::end(header));
    EXPECT_EQ(CellText(header).size, maxTextCellUnits);
}

TEST(Cell, MissingValuesAreToldFromPresentOnes)
{
    const std::uint32_t keys[] = {4294967293, 4294967294};
    EXPECT_FALSE(isMissingKey(&keys[0]));
    EXPECT_TRUE(isMissingKey(&keys[1]));
    // An ordinary NaN counts as present; only the special cell is missing.
    EXPECT_FALSE(isMissingDouble(&notANumber));
    EXPECT_TRUE(isMissingDouble(&missingDoubleCell));
    EXPECT_TRUE(qStringFromBytes(missingTextCell).isNull());
    EXPECT_EQ(textCellBytes(missingTextCell), 1);
    EXPECT_EQ(qStringFromBytes(statusCells::notFound), "NOT_FOUND");
}

TEST(BufferWriter, RecordsOutliveTheirRowsAndTheGrowthOfTheStore)
{
    OneRow row;
    row.copyMeta(Table{{"x:F", "name", "id:K"}, {}}.metaData());
    BufferWriter writer;
    // The records hold the columns in this order, so cell 0 read back below is "name", cell 1 is
    // "id" and cell 2 is "x".
    writer.initForAggr(row, {1, 2, 0});

    RowBuffer store;
    std::vector<const unsigned char*> records;
    for (int i = 0; i < 2000; ++i) {
        // These cells last for one turn of the loop, so a record has to hold its own copy of the
        // text.
        RowBuffer cells;
        Cell* cell = row.getAllColForWrite();
        cell[0] = makeDoubleCell(cells, i + 0.5);
        cell[1] = makeTextCell(cells, i % 2 ? QString(i, 'x') : QString());
        cell[2] = makeKeyCell(cells, i);
        // The pointers are kept while the store grows, so growth must not move earlier records.
        unsigned char* record = store.alloc(writer.memRowSize(cell));
        EXPECT_EQ(writer.writeInBufferDefault(cell, record), record + writer.memRowSize(cell));
        records.push_back(record);
    }
    for (int i = 0; i < 2000; ++i) {
        Cell cell[3];
        writer.readFromBuffer(cell, records[i]);
        // Rows with an even number were given a missing text, which reads as size -1; row 3 has 3
        // characters.
        ASSERT_EQ(CellText(cell[0]).size, i % 2 ? i : -1);
        ASSERT_EQ(cellKey(cell[1]), unsigned(i));
        ASSERT_EQ(cellDouble(cell[2]), i + 0.5);
    }
}

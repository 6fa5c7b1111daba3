#include "common/UncommittedRows.h"
#include "common/Cells.h"
#include "support/Table.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

/// Holds `count` rows of the columns "name" and "id" in blocks of 7, a block's status being OK or NOT_FOUND
/// by turns, and releases them. Returns what went on, with the status last.
Table holdAndRelease(UncommittedRows& rows, int count, bool failed)
{
    OneRow row;
    row.copyMeta(Table{{"skipped", "name", "id:K"}, {}}.metaData());
    OneRow released;
    released.copyMeta(Table{{"id:K", "name", "status"}, {}}.metaData());
    RowBuffer cells;
    for (int i = 0; i < count; ++i) {
        Cell* cell = row.getAllColForWrite();
        cell[0] = missingCellOf('U');
        cell[1] = makeTextCell(cells, QString(i % 50, 'a' + i % 26));
        cell[2] = makeKeyCell(cells, i);
        rows.hold(row);
        if (rows.unsettled() == 7 || i == count - 1) {
            EXPECT_TRUE(rows.settle(i / 7 % 2 ? statusCells::notFound : statusCells::ok)) << rows.error();
        }
    }
    EXPECT_TRUE(rows.release(failed)) << rows.error();
    Table result{released.getColNamesDeep(), {}};
    while (const Cell status = rows.next(released.getAllColForWrite())) {
        released.getAllColForWrite()[2] = status;
        result.append(released);
    }
    EXPECT_EQ(rows.error(), "");
    return result;
}

Table expected(int count, bool failed)
{
    Table table{{"id:K", "name", "status"}, {}};
    for (int i = 0; i < count; ++i)
        table.rows.push_back({i, QString(i % 50, 'a' + i % 26),
                              failed      ? "ERROR"
                              : i / 7 % 2 ? "NOT_FOUND"
                                          : "OK"});
    return table;
}

} // namespace

TEST(UncommittedRows, RowsGoOnInTheirOrderWithTheirStatusFromMemoryAndFromTheFile)
{
    const QTemporaryDir directory;
    // Small enough for most rows to wait in the file, and for the last block to stay in memory.
    for (const std::size_t limit : {std::size_t(100), UncommittedRows::defaultMemoryLimit}) {
        UncommittedRows rows(limit);
        OneRow first;
        first.copyMeta(Table{{"skipped", "name", "id:K"}, {}}.metaData());
        rows.setUp(first, {2, 1}, directory.filePath("held"));
        for (const bool failed : {false, true, false}) {
            SCOPED_TRACE(QString("limit %1, failed %2").arg(limit).arg(failed).toStdString());
            EXPECT_EQ(holdAndRelease(rows, 200, failed), expected(200, failed));
            EXPECT_EQ(rows.size(), 0);
        }
    }
    // The file has no name, so that not even a killed process leaves it behind.
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList());
}

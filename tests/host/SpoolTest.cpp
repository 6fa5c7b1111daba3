/*
 * Writes rows to a spool with CItemHDWriter and reads them back with CItemHDReader, once after the
 * file was damaged at chosen bytes and once through a file without a name. The bytes hold lengths
 * and cells but no description of the columns, so reader and writer both take their metadata from
 * the same table. A reader hands out rows until it returns null, and damage() then tells a regular
 * end, with an empty text, from a broken file.
 */
#include "host/Spool.h"
#include "common/Cells.h"
#include "support/Table.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

const Table columns{{"x:F", "name", "id:K"}, {}};

/// Three rows, whose records begin at the bytes 0, 23 and 48 of the file and end at 75: a length of 8 bytes,
/// then a double, a text of i + 1 units and a key.
QString writeSpool(const QTemporaryDir& directory)
{
    const QString path = directory.filePath("spool");
    CItemHDWriter writer;
    EXPECT_TRUE(writer.openHD(path));
    OneRow row;
    row.copyMeta(columns.metaData());
    for (int i = 0; i < 3; ++i) {
        RowBuffer cells;
        Cell* cell = row.getAllColForWrite();
        cell[0] = makeDoubleCell(cells, i + 0.5);
        cell[1] = makeTextCell(cells, QString(i + 1, 'a' + i));
        cell[2] = makeKeyCell(cells, i);
        EXPECT_TRUE(writer.writeToHD(row));
    }
    EXPECT_TRUE(writer.closeHD()) << writer.errorString();
    // The damages below aim at fixed offsets, so a change of the record format has to show here:
    // 23 + 25 + 27 bytes, as each further unit of the text takes two.
    EXPECT_EQ(QFileInfo(path).size(), 75);
    return path;
}

void overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
    // ReadWrite keeps the other bytes of the file, where WriteOnly alone would empty it first.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives the eight bytes as they lie in memory, which is how a record's length stands in the file.
QByteArray length(qint64 size)
{
    return QByteArray(reinterpret_cast<const char*>(&size), sizeof size);
}

TEST(Spool, ADamagedRowEndsTheReadingWithWhatIsWrong)
{
    // Row 2 begins at byte 23, its cells at 31 and its text header at 39, after the length and the
    // double. Cut at 40, the file has 40 - 31 = 9 bytes for the 17 announced; whole, it has 75 -
    // 31 = 44. The lengths 16 and 18 miss the true 17 by one to either side, so the cells must use
    // up the length exactly. A cut at 48 falls between two records and looks like a shorter spool,
    // hence no reason.
    const struct {
        const char* damage;
        std::function<void(const QString& path)> change;
        int rows;
        QString reason;
    } cases[] = {
        {"none", [](const QString&) {}, 3, ""},
        {"cut at the end of a row", [](const QString& path) { QFile::resize(path, 48); }, 2, ""},
        {"cut in a length", [](const QString& path) { QFile::resize(path, 27); }, 1,
         "it is cut in the length of row 2"},
        {"cut in a row", [](const QString& path) { QFile::resize(path, 40); }, 1,
         "row 2 has a length of 17 bytes, where 9 are left"},
        {"a length too large", [](const QString& path) { overwrite(path, 23, length(qint64(1) << 62)); }, 1,
         "row 2 has a length of 4611686018427387904 bytes, where 44 are left"},
        {"a negative length", [](const QString& path) { overwrite(path, 23, length(-1)); }, 1,
         "row 2 has a length of -1 bytes, where 44 are left"},
        {"a length shorter than the cells", [](const QString& path) { overwrite(path, 23, length(16)); }, 1,
         "the cells of row 2 do not fill its 16 bytes"},
        {"a length longer than the cells", [](const QString& path) { overwrite(path, 23, length(18)); }, 1,
         "the cells of row 2 do not fill its 18 bytes"},
        {"a text header without its end",
         [](const QString& path) { overwrite(path, 39, "\x7f\x7f\x7f\x7f"); }, 1,
         "the cells of row 2 do not fill its 17 bytes"},
        {"a text longer than its row", [](const QString& path) { overwrite(path, 39, "\xff"); }, 1,
         "the cells of row 2 do not fill its 17 bytes"},
    };
    for (const auto& [damage, change, rows, reason] : cases) {
        const QTemporaryDir directory;
        const QString path = writeSpool(directory);
        change(path);
        CItemHDReader reader(columns.metaData());
        ASSERT_TRUE(reader.init(path));
        for (int i = 0; i < rows; ++i) {
            const OneRow* row = reader.readFromHD();
            ASSERT_TRUE(row) << damage;
            EXPECT_EQ(cellDouble(row->getAllCol()[0]), i + 0.5);
            EXPECT_EQ(qStringFromBytes(row->getAllCol()[1]), QString(i + 1, 'a' + i));
            EXPECT_EQ(cellKey(row->getAllCol()[2]), unsigned(i));
        }
        EXPECT_FALSE(reader.readFromHD()) << damage;
        EXPECT_EQ(reader.damage(), reason) << damage;
        // A reader that has met the end or a damage stays there: a second call must not go on with
        // the bytes that follow.
        EXPECT_FALSE(reader.readFromHD()) << damage;
    }
}

TEST(Spool, AnUnnamedFileNeverHasANameThatAKilledProcessWouldLeave)
{
    const QTemporaryDir directory;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch has to stand before the file is opened, as inotify reports only what happens after
    // it was added. A name that exists for just a moment would show too.
    inotify_add_watch(watch, QFile::encodeName(directory.path()).constData(), IN_CREATE | IN_MOVED_TO);
    CItemHDWriter writer;
    ASSERT_TRUE(writer.openHD(directory.filePath("spool"), true)) << writer.errorString();
    OneRow row;
    row.copyMeta(columns.metaData());
    RowBuffer cells;
    row.getAllColForWrite()[0] = makeDoubleCell(cells, 0.5);
    row.getAllColForWrite()[1] = makeTextCell(cells, "a");
    row.getAllColForWrite()[2] = makeKeyCell(cells, 7);
    ASSERT_TRUE(writer.writeToHD(row));
    ASSERT_TRUE(writer.closeHD()) << writer.errorString();
    alignas(inotify_event) char events[4096];
    // The handle is non-blocking, so read() fails at once when no event is queued, where it would
    // otherwise wait.
    EXPECT_LT(read(watch, events, sizeof events), 0);
    close(watch);
    EXPECT_TRUE(QDir(directory.path()).isEmpty());

    CItemHDReader reader(columns.metaData());
    // There is no path to open, so the reader gets to the file through the writer, which still
    // leads to it after closeHD().
    ASSERT_TRUE(reader.init(writer)) << reader.damage();
    const OneRow* back = reader.readFromHD();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->col(1), "a");
    EXPECT_FALSE(reader.readFromHD());
    EXPECT_EQ(reader.damage(), "");
}

} // namespace

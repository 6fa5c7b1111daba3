/*
 * Feeds raw bytes to the program's parsers, one parser per input, and ends the process when an
 * expectation breaks. The first byte picks the function and the rest is what that function parses.
 * Parsed values are mostly dropped: what matters is that no call crashes and that the conditions
 * passed to `require` hold. The plugin, the palette, the temporary directory and the application
 * are built once and shared by later inputs.
 */
#include "EntryPoints.h"

#include "common/NumberParsers.h"
#include "common/SqlText.h"
#include "common/SqliteHandles.h"
#include "gis/GeometryCells.h"
#include "host/GraphFile.h"
#include "host/Locale.h"
#include "host/Palette.h"
#include "plugin/MyQuorvelaDBPlugins.h"
#include "sqlite/lantiro/Installation.h"
#include "sqlwizard/Selection.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace {

void require(bool holds, const char* what)
{
    if (!holds)
        qFatal("Does not hold: %s", what);
}

/// Nothing for a bad graph.
std::optional<QString> loadAndSave(const QByteArray& xml)
{
    // Built on the first call and kept for later inputs. The palette takes the plugin, so the
    // plugin stands first and is destroyed last.
    static MyQuorvelaDBPlugins plugin;
    static const Palette palette(plugin);
    QString error;
    const XMLNode root = XMLNode::parseString(xml, "Graph", &error);
    require(!root.isEmpty() || !error.isEmpty(), "a refused file gets a message");
    Graph graph(palette, QDir::tempPath());
    if (root.isEmpty() || !readGraph(graph, root).isEmpty())
        return std::nullopt;
    return saveGraph(graph);
}

void graphFile(const QByteArray& bytes)
{
    if (const auto saved = loadAndSave(bytes))
        require(loadAndSave(saved->toUtf8()).has_value(), "a saved graph loads");
}

/// Unaligned, and at the very end of its block, where AddressSanitizer sees a read too many.
std::vector<unsigned char> afterOneByte(const void* bytes, std::size_t size)
{
    // The payload starts at index 1 and ends with the vector: 3 bytes fill the indexes 1 to 3 of a
    // block of 4. Size 0 still gives one byte, so `data() + 1` is a valid end pointer.
    std::vector<unsigned char> block(size + 1);
    std::memcpy(block.data() + 1, bytes, size);
    return block;
}

void numbers(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const auto counted = afterOneByte(text.utf16(), 2 * text.size());
    bool ok = false;
    parseDoubleUtf16(counted.data() + 1, &ok, text.size());
    parseDoubleUtf16Field(counted.data() + 1, &ok, text.size());
    // This parser gets no length, so the copy has two bytes more for the zero that ends `utf16()`.
    // The temporary block lives until the call returns.
    parseDoubleUtf16Z(afterOneByte(text.utf16(), 2 * text.size() + 2).data() + 1, &ok);
}

void geometries(const QByteArray& bytes)
{
    SqliteDatabase database;
    SqliteStatement statement;
    openSqlite(database, ":memory:", SQLITE_OPEN_READWRITE);
    require(prepareSqlite(statement, database.get(), "SELECT ?, ?, ?, ?") == SQLITE_OK, "SQLite works");
    const QString text = QString::fromUtf8(bytes);
    RowBuffer cells;
    const auto cell = afterOneByte(makeTextCell(cells, text), memConsumptionInByte(text.size()));
    for (int format = PointFormat; format <= Base64Format; ++format) {
        GeometryBuffer buffer;
        const char* error = nullptr;
        const bool failed = bindGeometry(buffer, format, statement.get(), cell.data() + 1, 1, &error);
        require(failed == (error != nullptr), "a refused geometry gets a message");
    }
}

void statements(const QByteArray& bytes)
{
    const QString script = QString::fromUtf8(bytes);
    removeSQLCommentLines(script);
    isPlainQuery(script);
    isPlainSqliteQuery(script);
    for (const QString& statement : splitSQLStatements(script))
        require(!statement.isEmpty() && statement == statement.trimmed(), "statements are trimmed");
}

void selectStatement(const QByteArray& bytes)
{
    Selection selection;
    // The columns go back into the object first, so that `generateSQL` can write them out; its
    // text then goes through the parser as well.
    selection.columns = selection.parseSQL(QString::fromUtf8(bytes));
    selection.parseSQL(selection.generateSQL("\""));
}

void lantiroFiles(const QByteArray& bytes)
{
    static const QTemporaryDir home;
    QDir(home.path()).mkpath("bin/apache/conf");
    QFile file(home.filePath("bin/apache/conf/httpd.conf"));
    require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "the file is written");
    file.close();
    getLantiroDirFromHttpdConf(home.path());
    getLantiroDataDirFromIni(file.fileName());
}

} // namespace

/// Only libFuzzer calls it; the tests have their own `main`.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt chooses its platform while the application object is constructed, so this must come
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    [[maybe_unused]] static const auto* const application = new QApplication(*argc, *argv);
    fixLocale();
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In the order of the digits '0' to '5'.
    constexpr std::array readers{graphFile, numbers, geometries, statements, selectStatement, lantiroFiles};
    // '0' is 48 and 48 % 6 is 0, which picks `graphFile`. With a seventh reader 48 % 7 would be 6,
    // and existing seeds would reach other readers. An input of 0 or 1 byte has nothing to parse
    // and is skipped.
    if (size > 1)
        readers[data[0] % readers.size()](QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)));
    return 0;
}

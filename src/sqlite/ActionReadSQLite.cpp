/*
 * Reads the settings of an SQLite query from the graph, saves them, and emits the result rows one
 * per step. `prepareRun` checks the settings and creates the reader, `runReadSQLite` then asks it
 * for a row at each call, and `closeRun` disposes of it. In the first two, true means stop,
 * through a failure or because the rows have ended, and false means go on.
 */
#include "sqlite/ActionReadSQLite.h"

#include "common/SqlText.h"
#include "sqlite/SqliteReader.h"

#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "readSQLite",
    .create = makeAction<ActionReadSQLite>,
    .toolTip = "Read some SQLite database files",
    .helpPage = "5_2_4_sqlite_reader__gis_suppo",
    .icon = "readSQLite.svg",
    .tags = {"Common"},
    .keywords = {"in", "sqlite", "db3", "database", "sql", "import", "load", "input", "file"},
    .fileTypes = {"sqlite", "db3"},
};

} // namespace

ActionReadSQLite::ActionReadSQLite(const XMLNode& node, GlobalParameters* parameters)
    : ConnectorAction(catalogueEntry, node, parameters)
{
    // The limits are the first and last values of the enum, so a mode added after
    // `FromColumnWithInput` would be out of range until the limit moves too.
    attributes.add("mode", mode, FixedSql).within(FixedSql, FromColumnWithInput);
    attributes.add("openMode", openMode, ReadOnly).within(ReadOnly, ReadOnlyCreate);
    attributes.add("allowNullOutput", allowNullOutput, true);
    attributes.add("allowError", allowError, false);
    attributes.add("verbose", verbose, true);
    attributes.add("nMaxRunJS", nMaxRunJS, 1);
    attributes.add("memMax", memMax, 200).atLeast(0);
    attributes.add("maxNColumn", maxNColumn, 2000).atLeast(1);
    attributes.add("lockingMode", lockingMode, JournalDelete);
    attributes.add("firstRowOnly", firstRowOnly, false);
    attributes.add("timeOut", timeOut, 10000).atLeast(0);
    attributes.add("blobMode", blobMode, BlobMarker);
    attributes.add("castModeInt", castModeInt, CastToDouble).within(CastToText, CastToKey);
    attributes.add("castModeReal", castModeReal, CastToDouble).within(CastToText, CastToKey);
    attributes.add("castFromInt1", castFromInt1, KeyAbort);
    attributes.add("castFromInt2", castFromInt2, KeyAbort);
    attributes.add("castFromInt3", castFromInt3, KeyAbort);
    attributes.add("castFromInt4", castFromInt4, KeyTruncate);
    attributes.add("castToReal1", castToReal1, DoubleAbort);
    attributes.add("castToReal2", castToReal2, DoubleAbort);
    attributes.add("fileName", fileName).file().always();
    attributes.add("colSQL", colSQL);
    attributes.add("floatToString", floatToString, "%.16g");
    // Hosts before 2.4 had no such switch and always loaded SpatiaLite.
    attributes.add("spatialite", spatialite, parameters && parameters->fileVersion < 2.4).always();

    // The SQL and the script are kept in child elements of their own, not among the attributes.
    sql = readCodeElement(node, "sql");
    javascript = readCodeElement(node, "javascript");
    for (const XMLNode& database : node.getChildNode("attach").getChildNodes()) {
        // Both lists grow together, with an empty text for a missing attribute, because
        // `saveContent` pairs them by index.
        attachFiles.append(xmltoa(database.getAttribute("f"), ""));
        attachAliases.append(xmltoa(database.getAttribute("a"), "").trimmed());
    }
    kind = Kind::DatabaseReader;
    // This depends on `mode`, so it has to follow the attributes.
    nInputPins = readsInput() ? 1 : 0;
}

// Defined here because the header only declares `SqliteReader`, and the `unique_ptr` needs the
// complete type to delete it.
ActionReadSQLite::~ActionReadSQLite() = default;

void ActionReadSQLite::saveContent(QTextStream& out)
{
    // Ends the start tag, which is still open after the attributes.
    out << ">\n";
    saveCodeElement(out, "sql", sql);
    saveCodeElement(out, "javascript", javascript);
    if (!attachFiles.isEmpty()) {
        out << "<attach>\n";
        for (int i = 0; i < attachFiles.size(); ++i) {
            // The contracted path also replaces the one in memory. An action without global
            // parameters saves its paths unchanged.
            if (globalParameters)
                attachFiles[i] = globalParameters->contractFile(attachFiles[i]);
            out << "  <db f='" << xmlEscaped(attachFiles[i]) << "' a='" << xmlEscaped(attachAliases[i])
                << "'/>\n";
        }
        out << "</attach>\n";
    }
    out << "</readSQLite>\n";
}

// For example, a fixed plain query on a file opened as `ReadOnly` gives false, while the same file
// queried from a script or a column gives true.
bool ActionReadSQLite::hasSideEffects() const
{
    // A run with database writes off writes nothing, but only a plain query on a read-only file surely runs
    // in it as in the run; a script may write through the scripts' SQLite class.
    return openMode != ReadOnly || mode != FixedSql || !isPlainSqliteQuery(sql);
}

bool ActionReadSQLite::prepareRun()
{
    configureSqliteMemory(memMax);
    if (mode == FixedSql && sql.size() < 2)
        return fail("ERROR: SQLite SQL statement is empty.");
    if (mode == FromScript && javascript.size() < GetSQLScript::minimumLength)
        return fail("ERROR: SQLite Javascript code is empty.");
    // The format is parsed once, ahead of the reader, so a bad one ends the run before there is a
    // reader to close.
    const std::optional<FloatFormat> floatFormat = FloatFormat::parse(floatToString);
    if (!floatFormat)
        return fail(FloatFormat::refusal(getName(), floatToString));
    if (spatialite && requireSpatialite(*this))
        return true;
    // Created last, so a failed check leaves the pointer null, which `closeRun` allows for.
    reader = std::make_unique<SqliteReader>(*this, *floatFormat);
    return false;
}

void ActionReadSQLite::setRunFunction()
{
    setStep<&ActionReadSQLite::runReadSQLite>();
}

bool ActionReadSQLite::runReadSQLite()
{
    const bool hasRow = reader->readRow();
    if (hasRow)
        setRowReadyForOutput(0);
    // When the SQL comes from an input column, `firstRowOnly` ends the run right after the first
    // row is sent. In the other modes the flag has no effect here, and the run goes on until
    // `readRow` returns false.
    if (hasRow && !(firstRowOnly && readsInput()))
        return false;
    // The reader itself stays until closeRun: it holds the cells of the last row.
    reader->close();
    return true;
}

int ActionReadSQLite::closeRun()
{
    // Moving the reader into the lambda empties the member at once, so a second call finds nothing
    // to do. After a normal end this is the second `close` on the same reader, so `close` has to
    // bear being repeated.
    guarded([ended = std::move(reader)] { return ended && ended->close(); });
    return 0;
}

/*
 * Runs SQL through an ODBC link, with the text taken from a fixed field, a script or an input
 * column according to mode. The constructor loads the settings and adjusts those of older files.
 * prepareRun rejects an empty source or unknown encoding, then makes either a StatusRun or a
 * ReadRun, to which the step set by setRunFunction passes each call. closeRun drops the run object
 * and logs the row count.
 */
#include "odbc/ActionReadODBC.h"

#include "common/SqlText.h"
#include "odbc/ReadRun.h"
#include "odbc/StatusRun.h"

#include <QTextStream>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "readODBC",
    .create = makeAction<ActionReadODBC>,
    .toolTip = "Use an ODBC connection to execute any SQL command",
    .helpPage = "5_2_2_generic_odbc_reader",
    .icon = "readDBODBC.svg",
    .tags = {"Common"},
    .keywords = {"in", "sql", "odbc", "import", "load", "input", "database", "azure"},
};

} // namespace

ActionReadODBC::ActionReadODBC(const XMLNode& node, GlobalParameters* parameters)
    : ConnectorAction(catalogueEntry, node, parameters)
{
    attributes.add("mode", mode, FixedSql).within(FixedSql, StatusOnly);
    attributes.add("abortMode", abortMode, AllMustSucceed);
    attributes.add("rowSetBufferSize", rowSetBufferSize, 100);
    attributes.add("allowNullOutput", allowNullOutput, true);
    attributes.add("inLog", inLog, false);
    attributes.add("useUTF16", useUTF16, true);
    attributes.add("safeModeforBlob", safeModeforBlob, true);
    attributes.add("discardUnconvertible", discardUnconvertible, true);
    attributes.add("encoding", encoding, "UTF-8");
    attributes.add("memMin", memMin, 1);
    attributes.add("nMaxRunJS", nMaxRunJS, 1);
    attributes.add("odbcname", odbcname).always();
    attributes.add("colSQL", colSQL);
    rowSetBufferSize = std::max(rowSetBufferSize, 1);
    sql = readCodeElement(node, "sql");
    javascript = readCodeElement(node, "javascript");

    // What older hosts wrote, or meant by saying nothing.
    const double fileVersion = parameters ? parameters->fileVersion : hostVersion;
    if (fileVersion < 3.52 && safeModeforBlob)
        useUTF16 = true;
    // The node itself is asked, because abortMode already holds its default and no longer shows
    // whether the file gave a value.
    if (fileVersion <= 1.77 && node.getAttribute("abortMode").isNull())
        abortMode = OneMustSucceed;
    if (xmltob(node.getAttribute("useJS"), false))
        mode = FromScript;
    if (sql.isEmpty())
        sql = node.getText().trimmed();

    kind = Kind::DatabaseReader;
    // Must follow the useJS step above, which can change the mode and with it the answer of
    // readsInput().
    nInputPins = readsInput() ? 1 : 0;
}

ActionReadODBC::~ActionReadODBC() = default;

void ActionReadODBC::saveContent(QTextStream& out)
{
    out << ">\n";
    saveCodeElement(out, "sql", sql);
    saveCodeElement(out, "javascript", javascript);
    out << "</readODBC>\n";
}

bool ActionReadODBC::hasSideEffects() const
{
    // The text in `sql` is judged just for the two modes that execute it. The others count as
    // having side effects whatever they run.
    return (mode != FixedSql && mode != SplitSql) || !isPlainQuery(expandString(sql));
}

bool ActionReadODBC::refusesEmptySource()
{
    // The length is that of the split statements, not of the raw text. Modes that read the input
    // fall through all three tests and return false.
    if (mode == SplitSql) {
        unsigned totalLength = 0;
        splitSQLStatements(sql, &totalLength);
        return totalLength < 2 && fail("ERROR: ODBC: no SQL statement?");
    }
    if (mode == FromScript && javascript.size() < GetSQLScript::minimumLength)
        return fail("ERROR: ODBC Javascript code is empty.");
    return mode == FixedSql && sql.size() < 2 && fail("ERROR: ODBC SQL statement is empty.");
}

bool ActionReadODBC::prepareRun()
{
    rowsProcessed = 0;
    if (refusesEmptySource())
        return true;
    std::optional<TextDecoder> decoder;
    // No name means the encoding of the locale.
    if (!useUTF16 && !(decoder = TextDecoder::open(encoding.isEmpty() ? localeEncoding() : encoding)))
        return fail(QString("Invalid character encoding (%1).").arg(encoding));

    // The same test on mode picks the step in setRunFunction, so the step finds the run object it
    // dereferences.
    if (mode == StatusOnly)
        statusRun = std::make_unique<StatusRun>(*this);
    else
        readRun = std::make_unique<ReadRun>(*this, std::move(decoder));
    return false;
}

void ActionReadODBC::setRunFunction()
{
    if (mode == StatusOnly)
        setStep<&ActionReadODBC::readODBCStatusRun>();
    else
        setStep<&ActionReadODBC::readODBCRun>();
}

bool ActionReadODBC::readODBCRun()
{
    return readRun->step();
}

bool ActionReadODBC::readODBCStatusRun()
{
    return statusRun->step();
}

int ActionReadODBC::closeRun()
{
    // The count survives the reset because rowsProcessed belongs to the action and not to the run
    // object.
    readRun.reset();
    statusRun.reset();
    guarded([this] {
        return MainUI::LoggingInsert(LogInfo, this, QString("%1 Rows Processed").arg(rowsProcessed));
    });
    return 0;
}

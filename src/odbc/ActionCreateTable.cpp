/*
 * Derives a CREATE TABLE statement from the input and, depending on opMode, executes it, outputs
 * it or passes the rows on. prepareRun makes the Run state, then createTableRun takes one row per
 * call: modes up to FromFirstRow go to passRow, the later ones to examineRow, which feeds a
 * ColumnSurvey. The survey's result lands in inputMeta, from which the script writes sqlText.
 * After the last row FromAllRows replays its spooled rows, while the two later modes output one
 * row with the statement. A step returns true when the run must end, finished or failed, and false
 * to be called again.
 */
#include "odbc/ActionCreateTable.h"

#include "common/Cells.h"
#include "host/Secrets.h"
#include "host/Spool.h"
#include "odbc/ColumnSurvey.h"

#include <QTextStream>

#include <optional>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "CreateTable",
    .create = makeAction<ActionCreateTable>,
    .toolTip = "Build & execute a \"CREATE TABLE\" command",
    .helpPage = "5_27_5_create_table",
    .icon = "createTable.svg",
    .keywords = {"out", "create", "table", "sql", "odbc", "export", "database"},
};

void saveList(QTextStream& out, const char* name, const QStringList& list, const QString& attributes = {})
{
    out << '<' << name << attributes << '>';
    toXML(list, out);
    out << "</" << name << ">\n";
}

} // namespace

struct ActionCreateTable::Run {
    // Closes the writer before the reader goes. Left to the members alone the order would be the
    // reverse, since spoolReader is declared last and so destroyed first.
    ~Run()
    {
        spoolWriter.closeHD();
        spoolReader.reset();
    }

    quint64 rowsRead = 0;
    quint64 rowsWritten = 0;
    std::optional<ColumnSurvey> survey;
    std::vector<int> numberColumns;
    RowBuffer rowBuffer;

    QString spoolPath;
    // The declared columns, under which the rows are spooled. The reader needs these, because
    // inputMeta holds the surveyed types by then.
    PinOutMetaData spoolMeta;
    CItemHDWriter spoolWriter;
    std::optional<CItemHDReader> spoolReader;
};

ActionCreateTable::ActionCreateTable(XMLNode node, GlobalParameters* parameters)
    : ConnectorAction(catalogueEntry, node, parameters),
      selectionAttributes(node.getChildNode("ColumnsToProcess")), keyAttributes(node.getChildNode("PK"))
{
    kind = Kind::Writer;
    attributes.add("odbcName", odbcName).always();
    attributes.add("tableName", tableName, "test.TableName").always();
    attributes.add("includeDropStatement", includeDropStatement, false);
    attributes.add("opMode", opMode, ApplyAndOutput).within(PassThrough, OutputOnly).always();
    attributes.add("varCharF1", varCharF1, 1.2).always();
    attributes.add("varCharF2", varCharF2, 10).always();
    attributes.add("integerF1", integerF1, 1.0).always();
    attributes.add("integerF2", integerF2, 5).always();
    attributes.add("lockSQL", lockSQL, false);
    attributes.add("useFloat53", useFloat53, true);
    attributes.add("quote", quote);
    attributes.add("allowStrangeChars", allowStrangeChars, false);
    selectionAttributes.add("processPartOfTheColumns", processPartOfTheColumns, false);
    keyAttributes.add("name", pkName, "id").always();
    keyAttributes.add("pkIsNotNull", pkIsNotNull, true);
    keyAttributes.add("hasAutoIncrementPK", hasAutoIncrementPK, false);

    sqlText = node.getChildNode("SQL").getText();
    columnsToProcess = fromXMLSL(node.getChildNode("ColumnsToProcess"));
    pkList = fromXMLSL(node.getChildNode("PK"));
    const XMLNode manual = node.getChildNode("ManualDeclarations");
    manualVars = fromXMLSL(manual.getChildNode("Vars"));
    manualDeclarations = fromXMLSL(manual.getChildNode("Declarations"));
    // saveContent leaves the JavaScript element out when the script equals the default, and this
    // brings the default back on loading.
    generationScript = node.getChildNode("JavaScript").isEmpty() ? defaultCreateTableScript()
                                                                 : readCodeElement(node, "JavaScript") + '\n';
    hideLegacyModes = (opMode == ApplyAndOutput || opMode == OutputOnly) &&
                      (!parameters || parameters->fileVersion >= 2.83);
}

ActionCreateTable::~ActionCreateTable() = default;

double ActionCreateTable::oldestHostVersion() const
{
    if (opMode == OutputOnly)
        return 3.68;
    return quote.isEmpty() && !odbcName.startsWith("OleDB:") ? 2.08 : 2.32;
}

// Works back from the value to the placeholder: if tableName "${S}.t" expands to "abc.t" and
// holdsKeptSecret() accepts that, the text "CREATE TABLE abc.t" is kept as "CREATE TABLE ${S}.t".
QString ActionCreateTable::sqlTextToKeep() const
{
    if (sqlText.isEmpty() || !tableName.contains(QLatin1String("${")))
        return sqlText;
    const QString name = expandString(tableName);
    if (name.isEmpty() || name == tableName || !holdsKeptSecret(name))
        return sqlText;
    return QString(sqlText).replace(name, tableName);
}

QString ActionCreateTable::sqlTextToRun() const
{
    if (!tableName.contains(QLatin1String("${")))
        return sqlText;
    // Replaces in a copy, so the member keeps its placeholder. A text that already holds the value
    // has nothing to replace and comes out unchanged.
    return QString(sqlText).replace(tableName, expandString(tableName));
}

void ActionCreateTable::saveContent(QTextStream& out)
{
    out << ">\n  <SQL>" << xmlEscaped(sqlTextToKeep()) << "</SQL>\n  ";
    saveList(out, "ColumnsToProcess", columnsToProcess, selectionAttributes.toXML(globalParameters));
    saveList(out << "  ", "PK", pkList, keyAttributes.toXML(globalParameters));
    saveList(out << "  <ManualDeclarations>\n    ", "Vars", manualVars);
    saveList(out << "    ", "Declarations", manualDeclarations);
    out << "  </ManualDeclarations>\n";
    if (hasOwnScript())
        out << "  <JavaScript>\n" << xmlEscaped(generationScript) << "  </JavaScript>\n";
    out << "</CreateTable>\n";
}

int ActionCreateTable::fullTableRequiredToComputeMetas(int, bool* required)
{
    *required = opMode >= FromAllRows;
    return 0;
}

void ActionCreateTable::clearHDFile()
{
    ActionItem::clearHDFile();
    inputMeta.clear();
    metaGathered = false;
}

bool ActionCreateTable::hasSideEffects() const
{
    // One mode spools to a file, and a script of the user's own can open SQLite databases.
    return opMode == FromAllRows || (opMode >= FromFirstRow && !lockSQL && hasOwnScript());
}

bool ActionCreateTable::hasOwnScript() const
{
    // simplified() evens out white space, so the line break that the constructor appends does not
    // make a script count as the user's own.
    return generationScript.simplified() != defaultCreateTableScript().simplified();
}

// For FromAllRows, reading is the first half and the replay the second: 0.6 upstream gives 0.3,
// and 50 of 200 rows replayed give 0.5 + 0.5 * 0.25 = 0.625. A negative upstream value is handed
// on without halving.
double ActionCreateTable::computeCompletion()
{
    const double upstream = ActionItem::computeCompletion();
    if (opMode != FromAllRows)
        return upstream;
    if (run && run->rowsWritten > 0)
        return 0.5f + 0.5f * float(run->rowsWritten) / float(run->rowsRead);
    return upstream < 0 ? upstream : upstream / 2;
}

QString ActionCreateTable::createTableTempFilePath() const
{
    return globalParameters->workingDir() +
           QString("/CreateTableTmp%1-%2.gel_quorvela").arg(MainUI::getNearUniqueRandomID()).arg(getIdx());
}

bool ActionCreateTable::prepareRun()
{
    run = std::make_unique<Run>();
    if (metaOnly || opMode != FromAllRows)
        return false;
    const QString path = createTableTempFilePath();
    // Unnamed, so that not even a forced exit leaves it in the working directory.
    if (!run->spoolWriter.openHD(path, true))
        return fail(QString("Cannot open temp file '%1' for write.").arg(path));
    run->spoolPath = path;
    return false;
}

void ActionCreateTable::setRunFunction()
{
    setStep<&ActionCreateTable::createTableRun>();
}

int ActionCreateTable::closeRun()
{
    run.reset();
    return 0;
}

bool ActionCreateTable::createTableRun()
{
    const OneRow* row = getNextRowFromInPin(0);
    // An empty survey means that no row has come yet. An input without rows ends here, so the
    // later steps can rely on the survey being there.
    if (!run->survey) {
        if (!row) {
            // The rows that pass have the columns of the input; a statement needs rows.
            if (!metaOnly && opMode <= FromAllRows)
                takeColumnsOfInPin(0);
            return true;
        }
        run->spoolMeta = row->metaData();
        inputMeta = run->survey.emplace(row->metaData(), useFloat53).unexamined();
    }
    return metaOnly || opMode >= FromAllRows ? examineRow(row) : passRow(row);
}

bool ActionCreateTable::passRow(const OneRow* row)
{
    if (!row)
        return true;
    getOutputRowForOutputPin(0)->copyFrom(*row);
    setRowReadyForOutput(0);
    // The post-increment lets just the first row go on to the statement. ApplyStored skips the
    // generation and executes the stored text.
    if (run->rowsRead++ > 0 || opMode == PassThrough)
        return false;
    return (opMode == FromFirstRow && generateCreateTableSQL(*this)) || executeCreateTableSQL(*this);
}

bool ActionCreateTable::examineRow(const OneRow* row)
{
    if (!row)
        return endOfRows();
    run->survey->updateCreateTableMeta(*row);
    ++run->rowsRead;
    // A metaOnly run spools nothing, and with FromFirstRow it stops after this one row.
    if (metaOnly)
        return opMode == FromFirstRow && endOfRows();
    return opMode == FromAllRows && !run->spoolWriter.writeToHD(*row) &&
           failSpool("be written: " + run->spoolWriter.errorString());
}

bool ActionCreateTable::endOfRows()
{
    inputMeta = run->survey->finalizeCreateTableMeta();
    warnOfMisfits();
    // A metaOnly run is done once inputMeta is filled. Leaving here also keeps a run that is no
    // longer running from dropping or creating a table.
    if (metaOnly || !isRunning())
        return true;
    return opMode == FromAllRows ? startReplay() : outputStatement();
}

/// A column that the default statement declares as floating point, though its numbers would not all survive.
void ActionCreateTable::warnOfMisfits()
{
    for (const ColumnSurvey::Misfits& misfits : run->survey->misfits()) {
        const QString& name = inputMeta.names[misfits.index];
        if ((processPartOfTheColumns && !columnsToProcess.contains(name)) || manualVars.contains(name))
            continue;
        // One placeholder stays open here, %2 or %3, and takes the value below. The arg() with
        // several texts then fills all places in one pass, so a '%' in a column name is not taken
        // for a placeholder.
        const QString numbers = misfits.count == 1
                                    ? QString("1 of its numbers, on row %1 (%2), does").arg(misfits.firstRow)
                                    : QString("%1 of its numbers, the first on row %2 (%3), do")
                                          .arg(misfits.count)
                                          .arg(misfits.firstRow);
        warn(QString("Warning: CreateTable: column '%1' holds numbers, which become a floating-point type "
                     "(%2), but %3 not read back as written from it. Give the column a declaration of its "
                     "own, such as numeric or a text, to keep every digit.")
                 .arg(name, useFloat53 ? "float(53)" : "float(24)", numbers.arg(misfits.firstValue)));
    }
}

bool ActionCreateTable::outputStatement()
{
    // ApplyAndOutput executes before it outputs, so a failed execution yields no statement row.
    // OutputOnly goes straight on.
    if (generateCreateTableSQL(*this) || (opMode == ApplyAndOutput && executeCreateTableSQL(*this)))
        return true;
    OneRow& output = *getOutputRowForOutputPin(0);
    output.copyMeta({});
    output.setColAsString(output.addColumn("mySQL"), &run->rowBuffer, sqlTextToRun());
    setRowReadyForOutput(0);
    return true;
}

bool ActionCreateTable::startReplay()
{
    // The rows must be safe before a DROP TABLE is executed for them.
    if (!run->spoolWriter.closeHD())
        return failSpool("be written: " + run->spoolWriter.errorString());
    // The reader is opened before the statement runs as well, so a spool that cannot be opened
    // again ends the run with the table untouched.
    if (!run->spoolReader.emplace(run->spoolMeta).init(run->spoolWriter))
        return failReplay();
    if (generateCreateTableSQL(*this) || executeCreateTableSQL(*this))
        return true;
    run->numberColumns = run->survey->numberColumns();
    getOutputRowForOutputPin(0)->copyMeta(inputMeta);
    // Later calls go straight to replayRow, and the first row goes out within this call. The
    // output has the surveyed types by now, not the declared ones.
    setStep<&ActionCreateTable::replayRow>();
    return replayRow();
}

bool ActionCreateTable::replayRow()
{
    // The end is known by the count, so a missing row before it means a damaged or short file and
    // not the end.
    if (run->rowsWritten == run->rowsRead)
        return true;
    const OneRow* spooled = run->spoolReader->readFromHD();
    if (!spooled)
        return failReplay();
    Cell* cells = getOutputRowForOutputPin(0)->getAllColForWrite();
    std::copy_n(spooled->getAllCol(), spooled->numberOfColumns(), cells);
    run->rowBuffer.reset();
    bool ok = false;
    // These columns were spooled as text, but the output now declares them as 'F', so their cells
    // must become doubles.
    for (int column : run->numberColumns)
        cells[column] = makeDoubleCell(run->rowBuffer, spooled->colAsDouble(column, &ok));
    ++run->rowsWritten;
    setRowReadyForOutput(0);
    return false;
}

// The argument completes the sentence after "cannot", as in "be read back: it ends after 3 of its
// 10 rows".
bool ActionCreateTable::failSpool(const QString& what)
{
    return fail(QString("ERROR CreateTable: the temp file '%1' cannot %2.").arg(run->spoolPath, what));
}

bool ActionCreateTable::failReplay()
{
    QString damage = run->spoolReader->damage();
    if (damage.isEmpty())
        damage = QString("it ends after %1 of its %2 rows").arg(run->rowsWritten).arg(run->rowsRead);
    return failSpool("be read back: " + damage);
}

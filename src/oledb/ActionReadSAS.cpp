#include "oledb/ActionReadSAS.h"

#include "common/FilePatterns.h"
#include "connections/OleDBConnection.h"

#include <QDir>

namespace {

const CatalogueEntry readSAS{
    .name = "readSAS",
    .create = makeAction<ActionReadSAS>,
    .toolTip = "Read a .sas7bdat file using the official OleDB driver",
    .helpPage = "5_2_16__old_sas_file_reader",
    .icon = "readDBSAS.png",
    .tags = {"Uncommon"},
    .keywords = {"in", "sas", "sas7bdat", ".sas7bdat", "oledb", "import", "load", "input", "file"}};

/// The name keeps its letters: the provider finds the file of that name before those named so in other
/// letters, of which a folder may hold several.
QString tableNameOf(const QString& fileName)
{
    const QLatin1String extension(".sas7bdat");
    return fileName.endsWith(extension) ? fileName.chopped(extension.size()) : fileName;
}

} // namespace

ActionReadSAS::ActionReadSAS(XMLNode node, GlobalParameters* parameters)
    : ActionOleDB(readSAS, node, parameters)
{
    job = ReadTable;
    attributes.add("maxColSizeInByte", maxColSizeInByte, 1500).atLeast(1).always();
    attributes.add("rowSetBufferSize", rowSetBufferSize, 5000).atLeast(1).always();
    attributes.add("fileName", fileName).file().always();
    // Those of the other readers, which graphs may hold and which it fixes.
    attributes.ignore({"job", "allowNullOutput", "outputToLog", "nMaxRunJS", "colSQL"});
    // Older graphs have the other readers' default, and the file's name as the element's text.
    if (rowSetBufferSize == 500)
        rowSetBufferSize = 5000;
    if (const QString text = node.getText().trimmed(); !text.isEmpty())
        fileName = text;
}

bool ActionReadSAS::prepareRun()
{
    if (fileName.isEmpty()) {
        fail("ERROR: SAS reader: no SAS file?");
        query.clear();
        return ActionOleDB::prepareRun();
    }
    sasFiles = filesMatching(expandFile(fileName));
    // The provider is still asked for it, but it can only say that it has no such table. It finds the file
    // also without its suffix.
    const QFileInfo first(sasFiles.first());
    if (const QString problem = whyUnreadable(first.filePath());
        sasFiles.size() == 1 && !problem.isEmpty() &&
        first.absoluteDir().entryList({first.fileName() + ".sas7bdat"}, QDir::Files | QDir::Hidden).isEmpty())
        MainUI::addLog(LogError,
                       QString("ERROR: SAS reader: cannot read '%1': %2.").arg(sasFiles.first(), problem));
    sasFileIndex = 0;
    return openSASFile();
}

/// Makes the reader ready for the current file. Returns true when it refuses that.
bool ActionReadSAS::openSASFile()
{
    const QFileInfo file(sasFiles[sasFileIndex]);
    connection = sasConnectionPrefix + file.absolutePath();
    query = tableNameOf(file.fileName());
    return ActionOleDB::prepareRun();
}

/// A file can have no variables, and so no rows: one is worth a word, but not a failure.
bool ActionReadSAS::acceptsTableWithoutColumns()
{
    warn(QString("WARNING: the file '%1' has no variables: it is read as a table without columns or rows.\n")
             .arg(sasFiles.value(sasFileIndex)));
    return true;
}

/// A file that fails has failed the run, after which no row moves on: the later files stay unread.
int ActionReadSAS::readSASRun()
{
    while (readOleDBRun() != 0)
        if (!isRunning() || ++sasFileIndex == sasFiles.size() || openSASFile())
            return 1;
    return 0;
}

/*
 * Exports a table to an SQLite file through the base class, then makes that file known to Lantiro.
 * Preparation looks up the directories that the chosen options need, and its methods return true
 * for a failure. Once the file exists, publishDataset clears the dataset's cached results, has it
 * entered in the catalogue and asks the web server to accelerate its dashboards. The two
 * directories last for one run and are emptied at the very end, since the output path itself may
 * depend on one of them.
 */
#include "sqlite/lantiro/ActionExportToLantiro.h"

#include "sqlite/lantiro/Catalogue.h"
#include "sqlite/lantiro/Installation.h"
#include "system/FileNames.h"
#include "system/OutsidePrograms.h"

#include <QDir>
#include <QUrl>

namespace {

const CatalogueEntry catalogueEntry{
    .name = "ExportToLantiro",
    .create = makeAction<ActionExportToLantiro>,
    .toolTip = "Export a dataset to Lantiro",
    .helpPage = "5_27_18_export_to_lantiro",
    .icon = "lantiro.svg",
    .keywords = {"out", "export", "table", "lantiro", "dataset", "la", "lan"},
};

const QString errorPrefix = "ERROR in Export To Lantiro: ";

QString withDetails(const QString& message, const QString& lookupError)
{
    return errorPrefix + message + "(Details:" + lookupDetails(lookupError) + ").";
}

/// Where the web server serves Lantiro's directory, ending with a '/'. That is its place in the document
/// folder "www" of UwAmp; a Lantiro elsewhere, such as a user-defined one, is taken to lie directly in the
/// document folder of its server, as it does under UwAmp.
QString webPathOf(const QString& lantiroDir)
{
    // cleanPath drops a trailing slash, so adding one gives both paths the same ending, and
    // "C:/UwAmp/www2/" is not taken for a part of "C:/UwAmp/www/".
    const QString directory = QDir::cleanPath(QString(lantiroDir).replace('\\', '/')) + '/';
    if (const QString home = getWampHome(); !isLookupError(home)) {
        const QString documentRoot = QDir::cleanPath(QString(home).replace('\\', '/')) + "/www/";
        // With the home "C:/UwAmp", "c:/uwamp/www/tools/lantiro/" gives "tools/lantiro/". A
        // Lantiro in "www" itself gives an empty path, the root of the server.
        if (directory.startsWith(documentRoot, Qt::CaseInsensitive))
            return directory.mid(documentRoot.size());
    }
    const QString name = QFileInfo(directory.chopped(1)).fileName();
    return name.isEmpty() ? name : name + '/';
}

} // namespace

ActionExportToLantiro::ActionExportToLantiro(const XMLNode& node, GlobalParameters* parameters)
    : ActionWriteSQLite(catalogueEntry, node, parameters)
{
    const QString rawValue = "{{rawValue}}";
    attributes.add("publish", publish, true);
    attributes.add("deleteCache", deleteCache, true);
    attributes.add("cacheEnabled", cacheEnabled, true);
    attributes.add("acceleration1", acceleration1, true);
    attributes.add("acceleration2", acceleration2, false);
    attributes.add("asyncAcceleration", asyncAcceleration, false);
    attributes.add("autoName", autoName, true);
    attributes.add("userDefinedLantiro", userDefinedLantiro, false);
    attributes.add("allowCustomDir", allowCustomDir, false);
    attributes.add("lantiroINI", lantiroINI);
    attributes.add("kName", kName);
    attributes.add("dateColumns", dateColumns);
    attributes.add("geoColumns", geoColumns);
    attributes.add("urlColumns", urlColumns);
    attributes.add("imageColumns", imageColumns);
    attributes.add("urlTemplate", urlTemplate, rawValue);
    attributes.add("urlTemplateLabel", urlTemplateLabel, rawValue);
    attributes.add("imageTemplate", imageTemplate, rawValue);
    attributes.add("imageTemplateLabel", imageTemplateLabel, rawValue);
    attributes.add("skipGeoStrings", skipGeoStrings, true);
    attributes.add("minGeoLength", minGeoLength, 1).within(1, 7);
    addWriterAttributes();
}

QString ActionExportToLantiro::findDataDir() const
{
    return userDefinedLantiro ? getLantiroDataDirFromIni(expandFile(lantiroINI)) : getLantiroDataDir();
}

QString ActionExportToLantiro::pathWith(const QString& dataDir) const
{
    // `expandFile` would take the placeholder for the start of a relative name.
    return usesDataDir() ? dataDir + expandString(fileName).mid(dataDirPlaceholder.size())
                         : expandFile(fileName);
}

bool ActionExportToLantiro::resolveLantiroDir()
{
    if (userDefinedLantiro) {
        lantiroDir = resolvePath(expandFile(lantiroINI) + "/..") + '/';
        // An empty lantiroINI is refused by itself, whatever directory the path made from it
        // names.
        return (lantiroINI.isEmpty() || !QFile::exists(lantiroDir)) &&
               fail(errorPrefix + "cannot find user-defined Lantiro directory");
    }
    lantiroDir = getLantiroDir();
    // Only a warning: lantiroDir keeps the error text, by which registerDataset knows to enter the
    // dataset in a catalogue beside the output.
    if (isLookupError(lantiroDir))
        warn(withDetails("cannot find default Lantiro directory\n", lantiroDir));
    return false;
}

QString ActionExportToLantiro::datasetId() const
{
    // baseName stops at the first dot: "C:/data/Sales.north.sqlite" with the table "Orders" gives
    // "SALES(orders)".
    const QString id = autoName ? QFileInfo(outputDatabasePath()).baseName().toUpper() + '(' +
                                      expandString(table).toLower() + ')'
                                : kName;
    // The SQL in Catalogue.cpp puts this text between single quotes without escaping it again, so
    // the doubling has to stay here.
    return id.trimmed().replace('\'', "''");
}

bool ActionExportToLantiro::prepareRun()
{
    // With all four off, lantiroDir stays empty. isLookupError does not take that for an error,
    // but publishDataset then has nothing to delete, register or request.
    const bool needsLantiro = deleteCache || publish || acceleration1 || acceleration2;
    // True ends the chain, so neither directory is looked up once the base class has refused the
    // run.
    return ActionWriteSQLite::prepareRun() || (needsLantiro && resolveLantiroDir()) ||
           (usesDataDir() && resolveDataDir());
}

bool ActionExportToLantiro::resolveDataDir()
{
    lantiroDataDir = findDataDir();
    if (!isLookupError(lantiroDataDir))
        return false;
    const QString problem = userDefinedLantiro
                                ? "your user-definition of the location of Lantiro.ini is erroneous "
                                : QString("Lantiro is not properly setup. Please ") + lantiroSetupAdvice;
    // The exchange takes the error text out for the message and leaves the member empty; otherwise
    // outputDatabasePath could build a file name from it.
    return fail(withDetails(problem, std::exchange(lantiroDataDir, {})));
}

void ActionExportToLantiro::publishDataset()
{
    // A stop is honoured up to the registration, which publishes the dataset, and is reported after it.
    if (const QString id = datasetId();
        !id.isEmpty() && id != "()" && QFile::exists(outputDatabasePath()) && isRunning()) {
        const bool isInstalled = !isLookupError(lantiroDir);
        if (deleteCache && isInstalled)
            deleteCachedResults();
        // registerDataset answers false when a new database could not be set up, and no
        // acceleration follows. After a mere warning, as for a catalogue that cannot be opened, it
        // answers true and the requests are still sent.
        const bool goesOn = isRunning() && (!publish || registerDataset(*this));
        if (goesOn && isInstalled && isRunning())
            accelerate();
    }
    lantiroDir.clear();
    lantiroDataDir.clear();
}

void ActionExportToLantiro::deleteCachedResults() const
{
    const QStringList paths = lantiroCacheFiles(lantiroDir, datasetId());
    if (!paths.isEmpty())
        MainUI::addLog(LogInfo, QString("Export To Lantiro: deleting %1 files in cache.").arg(paths.size()));
    for (const QString& path : paths)
        QFile::remove(path);
}

void ActionExportToLantiro::accelerate() const
{
    // The names sent are those that the registration writes into the db and tablename columns, so
    // both places must change together. curl encodes what follows the first '=' of each.
    const auto request = [this](const QString& title, const QString& page) {
        // Slashes are spared so that they still separate directories: "my tools/lantiro/" becomes
        // "my%20tools/lantiro/".
        const QString webPath = QUrl::toPercentEncoding(webPathOf(lantiroDir), "/");
        MainUI::addLog(LogInfo, "Export To Lantiro: Runnning dashboard Acceleration " + title + '.');
        startDetached(OutsideProgram::Curl,
                      {"-g", "--data-urlencode", "db=" + QFileInfo(outputDatabasePath()).fileName(),
                       "--data-urlencode", "table=" + publishedTable(),
                       lantiroServerUrl() + webPath + "JSON_SQL_Bridge/formAccelerate" + page});
    };
    if (acceleration1)
        request("1 (First Level Drill-Down)", "DashboardsSubmit.php");
    if (acceleration2)
        request("2 (Most Common Drill-Down)", "TopQueriesSubmit.php");
}

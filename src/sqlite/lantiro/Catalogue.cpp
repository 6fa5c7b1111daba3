#include "sqlite/lantiro/Catalogue.h"

#include "common/Settings.h"
#include "common/SqlText.h"
#include "common/SqliteHandles.h"
#include "sqlite/lantiro/ActionExportToLantiro.h"
#include "sqlite/lantiro/Installation.h"
#include "system/FileNames.h"

#include <QDateTime>
#include <QFileInfo>

#include <optional>

namespace {

/// The numbers that the warnings show.
enum Step {
    OpenCatalogue = 1,
    CreateCatalogue = 2,
    CreateRegisteredTables = 3,
    CreateObjects = 4,
    CreateUsers = 5,
    InsertSample = 7,
    InsertAdministrator = 8,
    CreateStatistics = 9,
    CreateQueries = 10,
    InsertDataset = 11,
};

using Statements = std::vector<std::pair<Step, QString>>;

/// What `setUpIfBlank` found.
enum class SetUp { Found, Made, Failed };

/// Null on a failure.
SqliteDatabase open(const QString& path, bool create)
{
    SqliteDatabase database;
    if (openSqlite(database, path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)) == SQLITE_OK)
        sqlite3_busy_timeout(database.get(), 10000);
    return database;
}

QString statisticsPath(const ActionExportToLantiro& action)
{
    return resolvePath(action.lantiroDir + "tempdata/lantiro_stats.sqlite");
}

void warn(ActionExportToLantiro& action, Step step)
{
    action.warn(
        QString("WARNING (%1) in Export To Lantiro: %2 publish dataset '%3' inside Lantiro.")
            .arg(QString::number(step), step == InsertDataset ? "Cannot" : "cannot", action.datasetId()));
}

/// The statements are never logged: one holds the administrator's password.
bool execute(ActionExportToLantiro& action, const SqliteDatabase& database, const Statements& statements)
{
    for (const auto& [step, sql] : statements)
        if (execSqlite(database.get(), sql) != SQLITE_OK) {
            warn(action, step);
            return false;
        }
    return true;
}

/// True when the database holds no table yet: it is new, or was left before it was set up. False also when
/// it is no database at all.
bool isBlank(const SqliteDatabase& database)
{
    SqliteStatement statement;
    return prepareSqlite(statement, database.get(), "SELECT 1 FROM sqlite_master") == SQLITE_OK &&
           sqlite3_step(statement.get()) == SQLITE_DONE;
}

/// Sets up a database that holds no table yet, in one transaction: a run that ends half-way leaves nothing
/// that would pass for a whole one in every later run. When it fails, a file made for it is removed.
SetUp setUpIfBlank(ActionExportToLantiro& action, SqliteDatabase& database, const Statements& statements,
                   bool isNew)
{
    if (!isBlank(database))
        return SetUp::Found;
    // Another process may be setting it up at the same time: the first to lock it does, the other finds it
    // made.
    const bool begun = execSqlite(database.get(), "BEGIN IMMEDIATE") == SQLITE_OK;
    if (begun && !isBlank(database)) {
        execSqlite(database.get(), "ROLLBACK");
        return SetUp::Found;
    }
    Statements steps = statements;
    steps.emplace_back(statements.back().first, "COMMIT");
    if (!begun)
        warn(action, statements.front().first);
    else if (execute(action, database, steps))
        return SetUp::Made;
    const QString path = QString::fromUtf8(sqlite3_db_filename(database.get(), "main"));
    execSqlite(database.get(), "ROLLBACK");
    database.reset();
    if (isNew)
        QFile::remove(path);
    return SetUp::Failed;
}

bool ensureStatistics(ActionExportToLantiro& action)
{
    const QString path = statisticsPath(action);
    const bool isNew = !QFile::exists(path);
    SqliteDatabase database = open(path, isNew);
    if (!database && isNew)
        warn(action, CreateStatistics);
    return !database ||
           setUpIfBlank(action, database,
                        {{CreateQueries, "CREATE TABLE Queries (md5 TEXT,tableid TEXT,query TEXT,"
                                         "counter INT,lastdate TEXT,PRIMARY KEY(md5,tableid));"}},
                        isNew) != SetUp::Failed;
}

QString cataloguePath(ActionExportToLantiro& action)
{
    if (!isLookupError(action.lantiroDir))
        return resolvePath(action.lantiroDir + "tempdata/lantiro.sqlite");
    const QString beside = QFileInfo(action.outputDatabasePath()).path() + "/lantiro.sqlite";
    // The run goes on, and ends well: the warning says where the dataset went instead.
    action.warn(
        QString("WARNING (12) in Export To Lantiro: Default \"lantiro.sqlite\" file not found. The dataset "
                "'%1' is entered in '%2', beside the output, and not in Lantiro; no cache is cleared and no "
                "request sent.")
            .arg(action.datasetId(), beside));
    return beside;
}

/// The e-mail address and the password of a new catalogue's administrator; nothing unless both are set.
/// Blanks are no value, but a password is written as it stands.
std::optional<std::pair<QString, QString>> administrator()
{
    const QString email = settingText("LantiroAdminEmail");
    const QString password = settingText("LantiroAdminPassword");
    if (email.trimmed().isEmpty() || password.trimmed().isEmpty())
        return std::nullopt;
    return std::pair(email, password);
}

Statements newCatalogue(const QString& now)
{
    Statements statements{
        {CreateRegisteredTables,
         "CREATE TABLE RegisteredTables (_id TEXT NOT NULL,tablename TEXT NOT NULL,db TEXT NOT NULL,"
         "dbtype TEXT NOT NULL,_version INT NOT NULL,datefields TEXT,geofields TEXT,linkfields TEXT,"
         "enablecache NUMERIC,imagefields TEXT,linkTemplate TEXT,linkTemplateLabel TEXT,imageTemplate TEXT,"
         "imageTemplateLabel TEXT,lastUpdate TEXT,PRIMARY KEY(_id));"},
        {CreateObjects, "CREATE TABLE Objects (tableid TEXT,_type TEXT,_id TEXT,_version INT,_source TEXT,"
                        "query TEXT,_shared INT,_showrawtables INT,lastUpdate TEXT);"},
        {CreateUsers, "CREATE TABLE Users (id\tINTEGER PRIMARY KEY AUTOINCREMENT,email TEXT,password TEXT,"
                      "firstname TEXT,lastname TEXT,is_admin BOOLEAN,lastUpdate TEXT);"},
        {InsertSample,
         "INSERT INTO RegisteredTables(_id,tablename,db,dbtype,_version,enablecache,linkTemplate,"
         "linkTemplateLabel,imageTemplate,imageTemplateLabel,lastUpdate) VALUES ('INCOME(income)','income',"
         "'income.sqlite','sqlite',1,1,'{{rawValue}}','{{rawValue}}','{{rawValue}}','{{rawValue}}'," +
             sqlLiteral(now) + ");"},
    };
    // A user without an e-mail address or a password would let anyone in as the administrator.
    if (const auto user = administrator())
        statements.emplace_back(InsertAdministrator,
                                QString("INSERT INTO Users (id,email,password,firstname,lastname,is_admin,"
                                        "lastUpdate)VALUES (0,%1,%2,'Admin','Lantiro','TRUE',%3);")
                                    .arg(sqlLiteral(user->first), sqlLiteral(user->second), sqlLiteral(now)));
    return statements;
}

QString registration(const ActionExportToLantiro& action, const QString& now)
{
    const QString id = '\'' + action.datasetId() + '\'';
    // Read within the statement, so that two exports at once cannot give out the same version.
    const QString version = "coalesce((select _version from RegisteredTables where _id=" + id + "),0)+1";
    QStringList values{id,
                       sqlLiteral(action.publishedTable()),
                       sqlLiteral(QFileInfo(action.outputDatabasePath()).fileName()),
                       "'sqlite'",
                       version,
                       action.cacheEnabled ? "1" : "0"};
    for (const QString& text :
         {action.dateColumns, action.geoColumns, action.urlColumns, action.imageColumns, action.urlTemplate,
          action.urlTemplateLabel, action.imageTemplate, action.imageTemplateLabel, now})
        values.append(sqlLiteral(text));
    return "insert or replace into RegisteredTables(_id,tablename,db,dbtype,_version,enablecache,datefields,"
           "geofields,linkfields,imageFields,linkTemplate,linkTemplateLabel,imageTemplate,imageTemplateLabel,"
           "lastUpdate) values (" +
           values.join(',') + ");";
}

} // namespace

bool registerDataset(ActionExportToLantiro& action)
{
    if (!isLookupError(action.lantiroDir) && !ensureStatistics(action))
        return false;
    const QString now = QDateTime::currentDateTime().toString("yyyy/MM/dd hh:mm:ss");
    const QString path = cataloguePath(action);
    const bool isNew = !QFile::exists(path);
    SqliteDatabase catalogue = open(path, isNew);
    if (!catalogue) {
        warn(action, isNew ? CreateCatalogue : OpenCatalogue);
        return true;
    }
    const SetUp setUp = setUpIfBlank(action, catalogue, newCatalogue(now), isNew);
    if (setUp == SetUp::Failed)
        return false;
    if (setUp == SetUp::Made && !administrator())
        action.warn("WARNING in Export To Lantiro: the new catalogue '" + path +
                    "' has no administrator, as the settings LantiroAdminEmail and LantiroAdminPassword are "
                    "not both given.");
    if (!execute(action, catalogue, {{InsertDataset, registration(action, now)}}))
        return true;
    MainUI::addLog(LogInfo,
                   "Info: Publication of Dataset '" + action.datasetId() + "' inside Lantiro is ok!");
    // The host will say that the run was stopped.
    if (!action.isRunning())
        action.warn("Warning in Export To Lantiro: the run was stopped once dataset '" + action.datasetId() +
                    "' had been published.");
    return true;
}

QString resetUsageStatistics(const ActionExportToLantiro& action)
{
    const QString path = statisticsPath(action);
    const SqliteDatabase database = open(path, false);
    if (!database)
        return "cannot open '" + path + "'";
    if (execSqlite(database.get(), "delete from Queries where tableid='" + action.datasetId() + "'") !=
        SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(database.get()));
    return {};
}

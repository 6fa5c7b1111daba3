#include "common/SqliteGuard.h"

#include "common/SqlText.h"
#include "common/SqliteHandles.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

// What the plug-in's connections offer that reaches outside, in lower case and in order. A call of each
// function and a use of each module with representative arguments, under a count of the calls that open a
// file, load a library or open a connection, found these; the test that measures them fails when a library
// offers another one.
const char* const reachingFunctions[] = {
    "blobfromfile",
    "blobtofile",
    "eval",
    "exportdbf",
    "exportdxf",
    "exportgeojson",
    "exportgeojson2",
    "exportkml",
    "exportshp",
    "importdbf",
    "importdxf",
    "importdxffromdir",
    "importgeojson",
    "importshp",
    "importwfs",
    "importxls",
    "importzipdbf",
    "importzipshp",
    "load_extension",
    "proj_guesssridfromshp",
    "proj_guesssridfromzipshp",
    "proj_setdatabasepath",
    "sqlproc_execute",
    "sqlproc_executeloop",
    "sqlproc_fromfile",
    "sqlproc_setlogfile",
    "storedproc_execute",
    "storedproc_executeloop",
    "xb_loadxml",
    "xb_schemavalidate",
    "xb_storexml",
    "zipfile_numdbf",
    "zipfile_numshp",
};
/// Of those, the ones that write a file, or run SQL on a connection of their own, which is not read-only.
const char* const writingFunctions[] = {
    "blobtofile",          "exportdbf",          "exportdxf",          "exportgeojson",
    "exportgeojson2",      "exportkml",          "exportshp",          "sqlproc_execute",
    "sqlproc_executeloop", "sqlproc_setlogfile", "storedproc_execute", "storedproc_executeloop",
    "xb_storexml",
};
/// Those that crash the program, or corrupt its memory, on arguments that any SQL can give them: measured the
/// same way, under a sanitizer as well. Where the SQL is not the graph's own they are refused as the others.
const char* const crashingFunctions[] = {
    "asx3d",    "curvosityindex",    "geomfromtwkb", "md5totalchecksum", "postgresql_setlasterror",
    "st_asx3d", "st_curvosityindex", "st_subdivide",
};
/// The file functions that SQLite's ODBC driver adds to its connections.
const char* const driverFunctions[] = {"blob_export", "blob_import", "fts3_tokenizer"};
const char* const reachingModules[] = {
    "virtualdbf", "virtualgeojson", "virtualshape", "virtualtext", "virtualxl",
};

QStringList namesOf(const char* const* begin, const char* const* end)
{
    QStringList names;
    for (; begin != end; ++begin)
        names.append(*begin);
    return names;
}

bool listed(const char* const* begin, const char* const* end, const char* name)
{
    return name && std::any_of(begin, end, [&](const char* each) { return strcasecmp(each, name) == 0; });
}

/// A table of one of the connection's databases.
using TableName = std::pair<std::string, std::string>;

struct Guard {
    SqliteReach reach;
    bool readOnly = false;
    bool compiling = false; ///< a statement of the caller's is compiled, not run
    QStringList databases;  ///< but the temporary one; empty until it is looked at
    std::map<QString, std::pair<unsigned, qint64>> versions; ///< of the file and of its schema, a database
    std::map<TableName, QString> reachingTables;             ///< what each one calls
    std::set<TableName> touched; ///< by the statement compiled last, as it is written
    /// The common tables that the statement compiled gives, and those of them in which it calls what only the
    /// graph's own SQL may: SQLite names a common table where it names a view.
    std::set<std::string> commonTables, commonTablesCalling;
    /// The modules that reach outside and that a table of a file uses, which have left the connection.
    std::set<std::string> leftOutModules;
    QString refusal;
};

std::mutex guardsMutex;
std::unordered_map<sqlite3*, std::unique_ptr<Guard>> guards;

Guard* guardOf(sqlite3* database)
{
    const std::lock_guard lock(guardsMutex);
    const auto found = guards.find(database);
    return found == guards.end() ? nullptr : found->second.get();
}

std::string lower(const char* text)
{
    std::string result = text ? text : "";
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return result;
}

const char* const reachText = "which reaches outside the connection (it opens a file, loads a library, opens "
                              "a connection of its own, reaches the network or runs SQL that it is given)";

const char* const crashText = "which can crash the program on the arguments that it is given";

bool crashes(const char* function)
{
    return listed(std::begin(crashingFunctions), std::end(crashingFunctions), function);
}

/// What the function does that SQL other than the graph's own may not have it do.
const char* whyRefused(const char* function)
{
    return crashes(function) ? crashText : reachText;
}

/// Why SQL that is not the graph's own may not call the function.
QString refusedCallText(const char* name)
{
    return QString(
               "The SQL calls %1(), %2. Only the graph's own SQL may call it, in readSQLite's modes 0 and "
               "1 while database writes are on.")
        .arg(name, whyRefused(name));
}

/// Takes the place of a function that reaches outside, where no SQL may call it.
void refuseCall(sqlite3_context* context, int, sqlite3_value**)
{
    const auto* name = static_cast<const char*>(sqlite3_user_data(context));
    if (Guard* guard = guardOf(sqlite3_context_db_handle(context)))
        guard->refusal = refusedCallText(name);
    sqlite3_result_error(context, "not authorized to reach outside the connection", -1);
}

const char* const refusedWriteText =
    "The database is opened read-only: its SQL may not write to it or to an attached database, make a file "
    "(VACUUM INTO, SpatiaLite's exports), ANALYZE or REINDEX, and SQL from the input may not attach a "
    "database. Temporary tables may be written.";

/// Takes the place of a function that writes a file, where the connection is read-only.
void refuseWriteCall(sqlite3_context* context, int, sqlite3_value**)
{
    if (Guard* guard = guardOf(sqlite3_context_db_handle(context)))
        guard->refusal = refusedWriteText;
    sqlite3_result_error(context, "not authorized to write a file", -1);
}

bool isTemporary(const char* database)
{
    return database && std::strcmp(database, "temp") == 0;
}

/// Whether a read-only connection refuses what a statement asks for as it is compiled.
bool refusesWriting(const Guard& guard, int action, const char* first, const char* database)
{
    switch (action) {
    // The files are opened read-only, which refuses a change of their rows. These are let through: SQLite
    // asks for them as it reads a virtual table, json_each() as well as an R*Tree, whose module prepares the
    // statements that would write it.
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return false;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
        return !isTemporary(database);
    case SQLITE_ALTER_TABLE:
        return !isTemporary(first);
    // The graph's own ATTACH opens the file read-only, as the connection is; VACUUM INTO attaches the file
    // that it makes as it runs.
    case SQLITE_ATTACH:
        return !(guard.reach != SqliteReach::Nowhere && guard.compiling);
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
        return true;
    default:
        return false;
    }
}

/// The settings that a pragma makes for the whole process, every other connection included: where SQLite
/// makes its temporary files, and how much memory it may take.
const char* const processPragmas[] = {"temp_store_directory", "hard_heap_limit", "soft_heap_limit"};

int authorize(void* data, int action, const char* first, const char* second, const char* database,
              const char* viewOrTrigger)
{
    Guard& guard = *static_cast<Guard*>(data);
    if (action == SQLITE_PRAGMA && second && guard.reach != SqliteReach::OwnSql &&
        listed(std::begin(processPragmas), std::end(processPragmas), first)) {
        guard.refusal =
            QString("The SQL sets %1, which holds for every SQLite connection of the process: only "
                    "the graph's own SQL may set it, in readSQLite's modes 0 and 1 while database "
                    "writes are on.")
                .arg(lower(first).c_str());
        return SQLITE_DENY;
    }
    // A connection that may write its files, and where no SQL reaches outside, leaves the rest to the
    // functions and modules that sealing replaced and dropped.
    if (guard.reach == SqliteReach::Nowhere && !guard.readOnly)
        return SQLITE_OK;
    if (action == SQLITE_FUNCTION && (reachesOutside(second) || crashes(second)) && viewOrTrigger &&
        guard.reach == SqliteReach::OwnSql && guard.compiling &&
        guard.commonTables.count(lower(viewOrTrigger))) {
        guard.commonTablesCalling.insert(lower(viewOrTrigger));
        viewOrTrigger = nullptr;
    }
    if (action == SQLITE_FUNCTION && (reachesOutside(second) || crashes(second)) &&
        (viewOrTrigger || guard.reach != SqliteReach::OwnSql)) {
        guard.refusal = viewOrTrigger
                            ? QString("The view or trigger '%1' calls %2(), %3: only the graph's own "
                                      "SQL may call it.")
                                  .arg(viewOrTrigger, second, whyRefused(second))
                            : refusedCallText(second);
        return SQLITE_DENY;
    }
    // By name as well: an extension that the graph's own SQL loads registers them after the connection was
    // sealed.
    if (action == SQLITE_FUNCTION && guard.readOnly &&
        listed(std::begin(writingFunctions), std::end(writingFunctions), second)) {
        guard.refusal = refusedWriteText;
        return SQLITE_DENY;
    }
    if (action == SQLITE_CREATE_VTABLE && moduleReachesOutside(second) &&
        guard.reach != SqliteReach::OwnSql) {
        guard.refusal = QString("The SQL makes a virtual table of %1, %2. Only the graph's own SQL may.")
                            .arg(second, reachText);
        return SQLITE_DENY;
    }
    const bool touchesTable = action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE ||
                              action == SQLITE_DELETE;
    if (touchesTable && guard.compiling && database && first)
        guard.touched.emplace(lower(database), first);
    if (action == SQLITE_ATTACH || action == SQLITE_DETACH)
        guard.databases.clear();
    if (guard.readOnly && refusesWriting(guard, action, first, database)) {
        guard.refusal = refusedWriteText;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

/// Reads the quoted text or name that opens at `i`, without its quotes; returns the place after it.
int readQuoted(const QByteArray& sql, int i, std::string& text)
{
    const char open = sql[i], close = open == '[' ? ']' : open;
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != close)
            text += sql[i];
        else if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close)
            text += sql[++i];
        else
            break;
    }
    return i + 1;
}

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80);
}

/// A name (quoted or not, without its quotes), a quoted text, or one other character of SQL.
struct Token {
    enum { Name, Text, Mark } kind;
    std::string text;
    bool is(const char* word) const { return kind != Text && strcasecmp(text.c_str(), word) == 0; }
};

/// The tokens of SQL, without blanks and comments.
std::vector<Token> tokensOf(const QByteArray& sql)
{
    std::vector<Token> tokens;
    for (int i = afterBlanksAndComments(sql, 0); i < sql.size(); i = afterBlanksAndComments(sql, i)) {
        const char c = sql[i];
        Token token{c == '\'' ? Token::Text : Token::Name, {}};
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            i = readQuoted(sql, i, token.text);
        } else if (isNameCharacter(c)) {
            const int start = i;
            while (i < sql.size() && isNameCharacter(sql[i]))
                ++i;
            token.text = sql.mid(start, i - start).toStdString();
        } else {
            token = {Token::Mark, std::string(1, c)};
            ++i;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

/// Whether the name at `i`, before a parenthesis, names a table (the one defined, the table of an index, the
/// parent of a foreign key), which a table or index definition writes as "TABLE [IF NOT EXISTS] [schema.]name
/// (", "ON [schema.]name (" and "REFERENCES [schema.]name (", and no call.
bool namesTable(const std::vector<Token>& tokens, size_t i)
{
    if (i >= 2 && tokens[i - 1].is(".") && tokens[i - 2].kind == Token::Name)
        i -= 2;
    return i >= 1 && (tokens[i - 1].is("table") || tokens[i - 1].is("exists") || tokens[i - 1].is("on") ||
                      tokens[i - 1].is("references"));
}

/// The names that stand before an opening parenthesis but those of tables, and the one after USING, as
/// written: the functions and the module that a definition calls. Quoted texts and comments hide none; a
/// quoted name is a name.
std::vector<std::string> namesCalledIn(const QByteArray& sql)
{
    std::vector<std::string> names;
    const std::vector<Token> tokens = tokensOf(sql);
    for (size_t i = 1; i < tokens.size(); ++i)
        if (tokens[i].is("(") && tokens[i - 1].kind == Token::Name && !namesTable(tokens, i - 1))
            names.push_back(tokens[i - 1].text);
        else if (tokens[i].kind == Token::Name && tokens[i - 1].is("using"))
            names.push_back(tokens[i].text);
    return names;
}

/// The names that a WITH of the SQL gives its common tables, in lower case: "name [(columns)] AS [NOT]
/// [MATERIALIZED] (".
std::set<std::string> commonTablesOf(const QByteArray& sql)
{
    std::set<std::string> names;
    const std::vector<Token> tokens = tokensOf(sql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Name)
            continue;
        size_t j = i + 1;
        if (j < tokens.size() && tokens[j].is("("))
            for (int depth = 0; j < tokens.size(); ++j)
                if ((depth += tokens[j].is("(") - tokens[j].is(")")) == 0) {
                    ++j;
                    break;
                }
        const auto next = [&](const char* word) { return j < tokens.size() && tokens[j].is(word) && ++j; };
        if (next("as") && (next("not"), next("materialized"), next("(")))
            names.insert(lower(tokens[i].text.c_str()));
    }
    return names;
}

/// Rows of a query compiled past the guard, which is what calls it.
template<class Row>
void eachRow(sqlite3* database, const QString& sql, Row row)
{
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare16_v2(database, sql.utf16(), -1, &handle, nullptr) != SQLITE_OK)
        return;
    const SqliteStatement statement(handle);
    while (sqlite3_step(handle) == SQLITE_ROW)
        row(handle);
}

/// Whether the schema of a database may have changed since the last look: its file has changed at all,
/// which costs no statement, and then its schema's version.
bool schemaHasChanged(sqlite3* database, Guard& guard, const QString& name)
{
    unsigned dataVersion = 0;
    sqlite3_file_control(database, name.toUtf8().constData(), SQLITE_FCNTL_DATA_VERSION, &dataVersion);
    const auto seen = guard.versions.find(name);
    if (seen != guard.versions.end() && seen->second.first == dataVersion)
        return false;
    qint64 schemaVersion = -1;
    eachRow(database, "PRAGMA " + sqlIdentifier(name) + ".schema_version",
            [&](sqlite3_stmt* row) { schemaVersion = sqlite3_column_int64(row, 0); });
    const bool changed = seen == guard.versions.end() || seen->second.second != schemaVersion;
    guard.versions[name] = {dataVersion, schemaVersion};
    return changed;
}

void addReachingTables(sqlite3* database, Guard& guard, const QString& name)
{
    eachRow(database,
            "SELECT tbl_name, sql FROM " + sqlIdentifier(name) +
                ".sqlite_schema WHERE type IN ('table', 'index') AND sql IS NOT NULL",
            [&](sqlite3_stmt* row) {
                const QByteArray sql(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
                const TableName table{name.toLower().toStdString(),
                                      lower(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)))};
                for (const std::string& called : namesCalledIn(sql))
                    if (reachesOutside(called.c_str()) || crashes(called.c_str()) ||
                        moduleReachesOutside(called.c_str()))
                        guard.reachingTables.emplace(table, QString::fromStdString(called));
            });
}

/// Finds the tables whose definitions reach outside, when a schema has changed since it last looked.
void findReachingTables(sqlite3* database, Guard& guard)
{
    if (guard.databases.isEmpty()) {
        guard.versions.clear();
        eachRow(database, "PRAGMA database_list", [&](sqlite3_stmt* row) {
            // The temporary tables are the connection's own SQL's, as it reads the files.
            if (const QString name = sqliteColumnText(row, 1); name != "temp")
                guard.databases.append(name);
        });
    }
    bool changed = false;
    for (const QString& name : guard.databases)
        changed |= schemaHasChanged(database, guard, name);
    if (!changed)
        return;
    guard.reachingTables.clear();
    for (const QString& name : guard.databases)
        addReachingTables(database, guard, name);
}

/// A view or trigger of a file that gives a common table one of the names under which the statement just
/// compiled called what only the graph's own SQL may: SQLite tells the name, not whose WITH gave it.
QString viewGivingCommonTable(sqlite3* database, Guard& guard)
{
    if (guard.databases.isEmpty())
        findReachingTables(database, guard);
    QString found;
    for (const QString& name : guard.databases)
        eachRow(database,
                "SELECT name, sql FROM " + sqlIdentifier(name) +
                    ".sqlite_schema WHERE type IN ('view', 'trigger') AND sql IS NOT NULL",
                [&](sqlite3_stmt* row) {
                    const QByteArray sql(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
                    for (const std::string& table : commonTablesOf(sql))
                        if (found.isEmpty() && guard.commonTablesCalling.count(table))
                            found = sqliteColumnText(row, 0);
                });
    return found;
}

/// Drops the modules of the connection of which `drops` says so.
template<class Drops>
void dropModules(sqlite3* database, Drops drops)
{
    std::vector<QByteArray> kept;
    eachRow(database, "PRAGMA module_list", [&](sqlite3_stmt* row) {
        if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0)); !drops(name))
            kept.emplace_back(name);
    });
    std::vector<const char*> names;
    for (const QByteArray& name : kept)
        names.push_back(name.constData());
    names.push_back(nullptr);
    sqlite3_drop_modules(database, names.data());
}

/// A virtual table of a file opens what its definition names as soon as a statement that uses it is
/// compiled, before the guard can refuse it: where the statement uses a virtual table, and a file holds one
/// whose module reaches outside, that module leaves the connection first. A compile that may not use
/// virtual tables tells, and reads the schema as the statement's own would.
void leaveOutModulesOfFileTables(sqlite3* database, Guard& guard, const QByteArray& sql)
{
    sqlite3_stmt* probe = nullptr;
    const int code = sqlite3_prepare_v3(database, sql.constData(), int(sql.size()), SQLITE_PREPARE_NO_VTAB,
                                        &probe, nullptr);
    sqlite3_finalize(probe);
    if (code == SQLITE_OK)
        return;
    findReachingTables(database, guard);
    std::set<std::string> modules;
    for (const auto& [table, called] : guard.reachingTables)
        if (const QByteArray name = called.toUtf8();
            moduleReachesOutside(name.constData()) && !guard.leftOutModules.count(lower(name.constData())))
            modules.insert(lower(name.constData()));
    if (modules.empty())
        return;
    dropModules(database, [&](const char* name) { return modules.count(lower(name)) > 0; });
    guard.leftOutModules.insert(modules.begin(), modules.end());
}

/// Where a statement has met a module that has left the connection, the table of a file that uses it, with
/// the module as the table names it.
std::optional<std::pair<std::string, QString>> tableOfLeftOutModule(sqlite3* database, const Guard& guard)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(database));
    const QString prefix = "no such module: ";
    if (!message.startsWith(prefix))
        return {};
    for (const auto& [table, called] : guard.reachingTables)
        if (called.compare(message.mid(prefix.size()), Qt::CaseInsensitive) == 0 &&
            guard.leftOutModules.count(lower(called.toUtf8().constData())))
            return std::pair(table.second, called);
    return {};
}

/// Why a table of a file is not used.
QString tableRefusal(const std::string& table, const QString& called)
{
    return QString("The table '%1' calls %2() in its definition, %3: it is not used.")
        .arg(QString::fromStdString(table), called, whyRefused(called.toUtf8().constData()));
}

/// Whether a driver's connection refuses the name where a file's schema calls it.
bool refusedInDriverSchema(const char* name)
{
    return reachesOutside(name) || crashes(name) || moduleReachesOutside(name) ||
           listed(std::begin(driverFunctions), std::end(driverFunctions), name);
}

/// What the tables of a file call in their definitions (defaults, generated columns, checks, indexes, virtual
/// tables) that a driver's connection refuses, by table in lower case, as the file stood when it was read.
struct FileTables {
    std::vector<qint64> stamp; ///< of the file and of its write-ahead log
    std::map<std::string, QString> calls;
};
std::mutex fileTablesMutex;
std::map<std::string, FileTables> fileTables;

std::vector<qint64> stampOf(const std::string& file)
{
    std::vector<qint64> stamp;
    for (const std::string& path : {file, file + "-wal"}) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0)
            stamp.insert(stamp.end(), {qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_size),
                                       qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)});
        stamp.push_back(-1);
    }
    return stamp;
}

/// Reads them on a connection of its own: an authorizer may not run SQL on the connection that asks it.
std::optional<std::map<std::string, QString>> readFileTables(const std::string& file, int waitMilliseconds)
{
    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const SqliteDatabase connection(handle);
    if (opened != SQLITE_OK)
        return std::nullopt;
    // It is asked nothing of this connection's own reading.
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    sqlite3_busy_timeout(handle, waitMilliseconds);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle,
                           "SELECT tbl_name, sql FROM sqlite_schema WHERE type IN ('table', 'index') AND sql "
                           "IS NOT NULL",
                           -1, &query, nullptr) != SQLITE_OK)
        return std::nullopt;
    const SqliteStatement statement(query);
    std::map<std::string, QString> calls;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(query)) == SQLITE_ROW) {
        const QByteArray sql(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        for (const std::string& called : namesCalledIn(sql))
            if (refusedInDriverSchema(called.c_str()))
                calls.emplace(lower(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))),
                              QString::fromStdString(called));
    }
    if (code != SQLITE_DONE)
        return std::nullopt;
    return calls;
}

/// What the definition of the file's table calls that a driver's connection refuses; empty when nothing.
/// While the connection writes the file in a transaction of its own, no other connection can change its
/// schema, and the file changes with each page that the transaction spills: it is taken as it was last read,
/// and one not read before is read without waiting for the connection's own lock. A file whose schema cannot
/// be read now is taken as it was last read; one never read calls nothing, as the connection could not read
/// it either but for its own lock.
QString callOfFileTable(const std::string& file, const char* table, bool connectionWrites)
{
    const std::lock_guard lock(fileTablesMutex);
    auto known = fileTables.find(file);
    if (known == fileTables.end() || !connectionWrites) {
        const std::vector<qint64> stamp = stampOf(file);
        if (known == fileTables.end() || known->second.stamp != stamp) {
            if (auto calls = readFileTables(file, connectionWrites ? 0 : 100))
                known = fileTables.insert_or_assign(file, FileTables{stamp, std::move(*calls)}).first;
            else if (connectionWrites)
                known = fileTables.insert_or_assign(file, FileTables{stamp, {}}).first;
        }
    }
    if (known == fileTables.end())
        return {};
    const auto found = known->second.calls.find(lower(table));
    return found == known->second.calls.end() ? QString() : found->second;
}

/// The authorizer of a connection that the plug-in does not guard itself, a driver's: its views and triggers
/// may not call what only the graph's own SQL may, nor may the tables of its files, whose defaults and
/// generated columns SQLite computes without asking. The settings that would let them are refused on the
/// driver's connections as SQL from the input.
int refuseReachingSchema(void* data, int action, const char* first, const char* function,
                         const char* databaseName, const char* viewOrTrigger)
{
    auto* database = static_cast<sqlite3*>(data);
    Guard* const guard = guardOf(database);
    // The plug-in's own connections keep the tables of their files from it themselves.
    const bool touchesTable = action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE;
    const char* file = !guard && touchesTable && first && databaseName && !isTemporary(databaseName)
                           ? sqlite3_db_filename(database, databaseName)
                           : nullptr;
    if (file && *file && !lower(first).starts_with("sqlite_"))
        if (!callOfFileTable(file, first, sqlite3_txn_state(database, databaseName) == SQLITE_TXN_WRITE)
                 .isEmpty())
            return SQLITE_DENY;
    if (action != SQLITE_FUNCTION || !viewOrTrigger ||
        !(reachesOutside(function) || crashes(function) ||
          listed(std::begin(driverFunctions), std::end(driverFunctions), function)))
        return SQLITE_OK;
    if (guard)
        guard->refusal =
            QString("The view or trigger '%1' calls %2(), %3: only the graph's own SQL may call it.")
                .arg(viewOrTrigger, function, whyRefused(function));
    return SQLITE_DENY;
}

int guardSchemaOfNewConnection(sqlite3* database, const char**, const void*)
{
    sqlite3_set_authorizer(database, refuseReachingSchema, database);
    return SQLITE_OK;
}

/// Replaces each listed function with `refusal`, in every number of arguments and encoding that the
/// connection offers it with, so that no call finds the original: the authorizer does not see the calls of a
/// generated column.
void replaceFunctions(sqlite3* database, const char* const* begin, const char* const* end,
                      void (*refusal)(sqlite3_context*, int, sqlite3_value**))
{
    // A file's generated column may only call a function that is deterministic: so is its replacement.
    constexpr int keptFlags = SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY | SQLITE_INNOCUOUS | SQLITE_SUBTYPE;
    std::vector<std::tuple<const char*, int, int>> forms;
    eachRow(
        // The pragma itself, unlike the table of the same name, does not wait for the file to read its
        // schema.
        database, "PRAGMA function_list", [&](sqlite3_stmt* row) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
            const auto* found =
                std::find_if(begin, end, [&](const char* each) { return strcasecmp(each, name) == 0; });
            if (found == end)
                return;
            // Its columns: name, builtin, type, enc, narg, flags.
            const std::string encoding = lower(reinterpret_cast<const char*>(sqlite3_column_text(row, 3)));
            const int code = encoding == "utf16le"   ? SQLITE_UTF16LE
                             : encoding == "utf16be" ? SQLITE_UTF16BE
                                                     : SQLITE_UTF8;
            forms.emplace_back(*found, sqlite3_column_int(row, 4),
                               code | (sqlite3_column_int(row, 5) & keptFlags));
        });
    for (const auto& [name, arguments, form] : forms)
        sqlite3_create_function_v2(database, name, arguments, form, const_cast<char*>(name), refusal, nullptr,
                                   nullptr, nullptr);
}

} // namespace

bool reachesOutside(const char* function)
{
    return listed(std::begin(reachingFunctions), std::end(reachingFunctions), function);
}

QStringList reachingNames(ReachingKind kind)
{
    switch (kind) {
    case ReachingKind::Function:
        return namesOf(std::begin(reachingFunctions), std::end(reachingFunctions));
    case ReachingKind::Writing:
        return namesOf(std::begin(writingFunctions), std::end(writingFunctions));
    case ReachingKind::Module:
        return namesOf(std::begin(reachingModules), std::end(reachingModules));
    case ReachingKind::Crashing:
        return namesOf(std::begin(crashingFunctions), std::end(crashingFunctions));
    }
    return {};
}

bool moduleReachesOutside(const char* module)
{
    return listed(std::begin(reachingModules), std::end(reachingModules), module);
}

void guardSchemasOfEveryConnection()
{
    // SQLite registers an entry point once, however often it is given.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(guardSchemaOfNewConnection));
}

void guardConnection(sqlite3* database, SqliteReach reach)
{
    auto guard = std::make_unique<Guard>();
    guard->reach = reach;
    // Where no SQL may reach outside, the functions are replaced and the modules dropped: the authorizer
    // has work only once the connection is read-only, or runs SQL from the input.
    if (reach == SqliteReach::OwnSql)
        sqlite3_set_authorizer(database, authorize, guard.get());
    {
        const std::lock_guard lock(guardsMutex);
        guards[database] = std::move(guard);
    }
    sealRegistrations(database);
}

void dropGuard(sqlite3* database)
{
    sqlite3_set_authorizer(database, nullptr, nullptr);
    const std::lock_guard lock(guardsMutex);
    guards.erase(database);
}

void sealRegistrations(sqlite3* database)
{
    Guard* guard = guardOf(database);
    if (guard && guard->readOnly)
        replaceFunctions(database, std::begin(writingFunctions), std::end(writingFunctions), refuseWriteCall);
    if (!guard || guard->reach == SqliteReach::OwnSql)
        return;
    replaceFunctions(database, std::begin(reachingFunctions), std::end(reachingFunctions), refuseCall);
    replaceFunctions(database, std::begin(crashingFunctions), std::end(crashingFunctions), refuseCall);
    dropModules(database, [](const char* name) { return moduleReachesOutside(name); });
}

int compileUnderGuard(sqlite3* database, sqlite3_stmt** statement, const QByteArray& sql,
                      const std::function<int()>& compile)
{
    Guard* guard = guardOf(database);
    if (!guard)
        return compile();
    if (guard->reach == SqliteReach::OwnSql && statement)
        leaveOutModulesOfFileTables(database, *guard, sql);
    guard->compiling = statement != nullptr;
    guard->touched.clear();
    guard->refusal.clear();
    guard->commonTables = guard->compiling ? commonTablesOf(sql) : std::set<std::string>();
    guard->commonTablesCalling.clear();
    int code = compile();
    // A statement refused before it has read the schema finds the schema unread, which SQLite reports as a
    // change of it.
    if (code == SQLITE_SCHEMA && !guard->refusal.isEmpty())
        code = SQLITE_AUTH;
    guard->compiling = false;
    // The tables are looked at only now: a statement that uses none must not wait for a file that another
    // connection holds, and one that does has just read the schema.
    if (code == SQLITE_OK && !guard->commonTablesCalling.empty())
        if (const QString view = viewGivingCommonTable(database, *guard); !view.isEmpty()) {
            guard->refusal =
                QString("The view or trigger '%1' names a common table '%2' as the SQL's own WITH "
                        "does, and calls in it what only the graph's own SQL may call: it is "
                        "not used.")
                    .arg(view, QString::fromStdString(*guard->commonTablesCalling.begin()));
            sqlite3_finalize(std::exchange(*statement, nullptr));
            return SQLITE_AUTH;
        }
    if (code != SQLITE_OK && !guard->leftOutModules.empty())
        if (const auto found = tableOfLeftOutModule(database, *guard)) {
            guard->refusal = tableRefusal(found->first, found->second) +
                             " While a file of the connection holds such a table, the graph's own SQL cannot "
                             "use its module either.";
            return SQLITE_AUTH;
        }
    if (code != SQLITE_OK || !statement || guard->reach != SqliteReach::OwnSql || guard->touched.empty())
        return code;
    findReachingTables(database, *guard);
    for (const auto& [databaseName, table] : guard->touched)
        if (const auto found = guard->reachingTables.find({databaseName, lower(table.c_str())});
            found != guard->reachingTables.end()) {
            guard->refusal = tableRefusal(table, found->second);
            sqlite3_finalize(std::exchange(*statement, nullptr));
            return SQLITE_AUTH;
        }
    return code;
}

void refuseProcessSettings(sqlite3* database)
{
    if (Guard* guard = guardOf(database))
        sqlite3_set_authorizer(database, authorize, guard);
}

void refuseWrites(sqlite3* database)
{
    if (Guard* guard = guardOf(database)) {
        guard->readOnly = true;
        sqlite3_set_authorizer(database, authorize, guard);
        sealRegistrations(database);
    }
}

QString takeRefusal(sqlite3* database)
{
    Guard* guard = guardOf(database);
    return guard ? std::exchange(guard->refusal, {}) : QString();
}

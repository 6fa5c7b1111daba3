#include "sqlite/SqliteReader.h"

#include "common/FilePatterns.h"
#include "common/SqlText.h"
#include "sqlite/StatementWalker.h"

#include <QFile>

namespace {

using Action = ActionReadSQLite;

QuerySource queriesOf(Action& action)
{
    const QuerySource::Announcement announcement{action.verbose ? "ReadSQLite" : nullptr};
    if (action.mode == Action::FromScript)
        return QuerySource::ofScript(action, action.javascript, "ReadSQLite", action.nMaxRunJS, announcement);
    if (action.readsInput())
        return QuerySource::ofColumn(action, action.colSQL, announcement,
                                     QuerySource::Extensions::RefusedByTheEngine);
    return QuerySource::ofTexts(action, {action.sql});
}

void logStatement(const QString& sql)
{
    MainUI::addLog(LogDetail, "Info: About to execute the following SQL statement:\n" + sql);
}

} // namespace

SqliteReader::SqliteReader(ActionReadSQLite& action, FloatFormat floatFormat)
    : action(action), output(*action.getOutputRowForOutputPin(0)), queries(queriesOf(action)),
      converter(action, output, std::move(floatFormat)), connection(action, action.timeOut)
{
}

bool SqliteReader::readRow()
{
    const bool found = (statement && stepStatement() == Result::Row) || findRow();
    return found && !converter.convert(statement.get());
}

bool SqliteReader::close()
{
    statement.reset();
    if (connection.get() && opensForWriting())
        logStatement("COMMIT; PRAGMA journal_mode = DELETE ;");
    const bool failed = connection.commitAndClose();
    spatialiteCache.reset();
    return failed;
}

/// Runs queries until one has a row. Those that are refused only fail the run when all of them are.
bool SqliteReader::findRow()
{
    bool someWereRefused = false;
    bool someWereAccepted = hasFoundRow;
    for (Result result; (result = executeNextQuery()) != Result::End;) {
        if (result == Result::Row) {
            hasFoundRow = true;
            return true;
        }
        (result == Result::Refused ? someWereRefused : someWereAccepted) = true;
    }
    if (someWereRefused && !someWereAccepted && action.isRunning())
        action.fail();
    return false;
}

SqliteReader::Result SqliteReader::executeNextQuery()
{
    statement.reset();
    const std::optional<QString> sql = queries.next();
    if (!sql)
        return Result::End;
    if (sql->isEmpty() || (!connection.get() && open()))
        return Result::NoRow;

    takeRefusal(connection.get());
    StatementWalker statements(connection.get(), *sql);
    const int prepared = statements.prepareNext(statement);
    if (prepared != SQLITE_OK && !action.allowError) {
        connection.fail("Error: error in database operation:" + sqliteErrorText(prepared));
        explainRefusal(LogError);
        return Result::Refused;
    }
    if (sqlite3_column_count(statement.get()) == 0)
        return executeWithoutColumns(statements, prepared);

    if (const QString problem = declareOrCheckColumns(); !problem.isEmpty()) {
        MainUI::addLog(LogError, "ReadSQLite Error: " + problem + ".\n");
        return Result::Refused;
    }
    if (statements.hasMore() && !std::exchange(hasToldOfLaterStatements, true))
        action.warn(
            "ReadSQLite warning: Only the first statement of the SQL text ran, as it returns rows; the "
            "statements after it did not run.\n");
    if (action.mode == Action::FromColumnWithInput)
        queries.carryOtherCells(output);
    return stepStatement();
}

SqliteReader::Result SqliteReader::stepStatement()
{
    const int code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW)
        return Result::Row;
    if (code == SQLITE_DONE)
        return Result::NoRow;
    connection.fail("Error: error in database operation:" + sqliteErrorText(code));
    explainRefusal(LogError);
    return Result::Refused;
}

/// Runs every statement of a text whose first one, compiled with the code `prepared`, has no columns.
SqliteReader::Result SqliteReader::executeWithoutColumns(StatementWalker& statements, int prepared)
{
    if (!action.allowError && (!action.allowNullOutput || action.mode == Action::FromColumnWithInput)) {
        MainUI::addLog(LogError, "ReadSQLite Error: The query returned zero column.\n");
        return Result::Refused;
    }
    if (!action.allowError && !statement) {
        action.fail("SQLite Error: there is no statement inside command '" + statements.current() + "'");
        return Result::Refused;
    }
    if (prepared == SQLITE_OK && action.verbose)
        MainUI::addLog(LogWarning, "ReadSQLite warning: The query returned zero column.\n");

    for (; statement || prepared != SQLITE_OK; prepared = statements.prepareNext(statement))
        if (executeStatement(statements, prepared) || !action.isRunning())
            return Result::Refused;
    return action.firstRowOnly ? Result::End : Result::NoRow;
}

/// Returns true when the statement has failed the run.
bool SqliteReader::executeStatement(const StatementWalker& statements, int prepared)
{
    const bool wasInTransaction = connection.inTransaction();
    const int code = prepared == SQLITE_OK ? sqlite3_step(statement.get()) : prepared;
    if (code == SQLITE_DONE)
        return false;
    // A full or failing disk can undo the earlier statements too: more than this one would be skipped.
    const bool lostEarlierWork = wasInTransaction && !connection.inTransaction() && code != SQLITE_CONSTRAINT;
    if (!action.allowError || lostEarlierWork) {
        connection.fail(QString("SQLite Error: error in database operation: '%1' inside command '%2'")
                            .arg(sqliteErrorText(code), statements.current()));
        explainRefusal(LogError);
        return true;
    }
    if (code != SQLITE_ROW)
        tolerate(code);
    return false;
}

void SqliteReader::tolerate(int code)
{
    action.hasWarning = true;
    if (action.verbose) {
        connection.warn("WARNING: error in database operation:" + sqliteErrorText(code));
        explainRefusal(LogWarning);
    }
    takeRefusal(connection.get());
}

void SqliteReader::explainRefusal(LogLevel level)
{
    if (const QString refusal = takeRefusal(connection.get()); !refusal.isEmpty())
        MainUI::addLog(level, refusal);
}

/// Returns true, with the connection closed, after a failure: tolerated or not, it is reported.
bool SqliteReader::open()
{
    if (openMainFile())
        return true;
    sqlite3_limit(connection.get(), SQLITE_LIMIT_COLUMN, action.maxNColumn);
    // The graph's own SQL may load the user's extensions; SQL from a cell could load any library.
    sqlite3_enable_load_extension(connection.get(), isOwnSql());
    if (action.spatialite)
        addSpatialite();
    if (attachDatabases()) {
        connection.rollBackAndClose();
        spatialiteCache.reset();
        return true;
    }
    // After the graph's own attachments, which are read-only as well.
    if (!opensForWriting()) {
        refuseWrites(connection.get());
    } else {
        constexpr const char* journalModes[] = {"DELETE ", "WAL", "OFF "};
        if (journalModeStatement(action.lockingMode))
            logStatement(QString("PRAGMA journal_mode = %1; BEGIN TRANSACTION;")
                             .arg(journalModes[action.lockingMode]));
        connection.begin(action.lockingMode);
    }
    return false;
}

bool SqliteReader::openMainFile()
{
    constexpr int create = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    constexpr int flags[] = {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE, create, SQLITE_OPEN_READONLY};
    const QString path = action.expandFile(action.fileName);
    if (action.openMode == Action::ReadOnlyCreate && !writesAreOff() && !QFile::exists(path)) {
        SqliteDatabase created;
        openSqlite(created, path, create);
    }
    // The user's views are read as they are, which may call SpatiaLite or JSON; while database writes are off
    // the file is read-only, whatever the open mode.
    if (!connection.open(path, writesAreOff() ? SQLITE_OPEN_READONLY : flags[action.openMode],
                         SqliteSchema::Trusted, reach())) {
        if (action.readsInput())
            refuseProcessSettings(connection.get());
        return false;
    }
    const QString reason = reasonOf(
        action.openMode == Action::ReadOnly || action.openMode == Action::ReadWrite ? whyUnreadable(path)
                                                                                    : whyUnwritable(path));
    if (action.allowError)
        connection.warn("WARNING: cannot open '" + path + "' database." + reason);
    else
        connection.fail("Error: cannot open '" + path + "' database." + reason);
    return true;
}

void SqliteReader::addSpatialite()
{
    spatialiteCache = registerSpatialite(connection.get());
    // Where it cannot make its tables, SpatiaLite complains on the standard error of the process.
    if (opensForWriting())
        connection.execute("SELECT InitSpatialMetadata(1) "
                           "WHERE NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'spatial_ref_sys')");
}

bool SqliteReader::attachDatabases()
{
    const int count = action.attachFiles.size();
    if (count == 0)
        return false;
    if (count > 10)
        sqlite3_limit(connection.get(), SQLITE_LIMIT_ATTACHED, count + 1);
    QString script;
    for (int i = 0; i < count; ++i)
        script += "ATTACH " + sqlLiteral(action.expandFile(action.attachFiles[i])) + " AS " +
                  sqlIdentifier(action.attachAliases[i]) + ";\n";
    MainUI::addLog(LogDetail,
                   "Info: About to attach additional databases using the following SQL statement:\n" +
                       script);
    if (connection.execute(script) == SQLITE_OK)
        return false;
    if (action.allowError)
        connection.warn("WARNING: cannot attach database.", false);
    else
        connection.fail("Error: cannot attach databases.", false);
    return true;
}

bool SqliteReader::opensForWriting() const
{
    return (action.openMode == Action::ReadWrite || action.openMode == Action::ReadWriteCreate) &&
           !writesAreOff();
}

/// When the host only learns the columns, and with --no-writes.
bool SqliteReader::writesAreOff() const
{
    return action.globalParameters && action.globalParameters->skipDatabaseWrites;
}

/// The SQL of modes 0 and 1 is the graph's own, and may reach outside the connection; not while nothing may
/// be written.
bool SqliteReader::isOwnSql() const
{
    return !action.readsInput() && !writesAreOff();
}

/// While nothing may be written the graph's own SQL reaches no further than SQL from the input, but it may
/// attach a file as in a run, read-only: so the columns listed are the run's.
SqliteReach SqliteReader::reach() const
{
    return isOwnSql()            ? SqliteReach::OwnSql
           : action.readsInput() ? SqliteReach::Nowhere
                                 : SqliteReach::OwnFilesOnly;
}

/// The first query with columns declares them. Returns why a query does not fit, or nothing.
QString SqliteReader::declareOrCheckColumns()
{
    const bool areDeclared = resultColumnCount > 0;
    const int count = sqlite3_column_count(statement.get());
    if (areDeclared && count != resultColumnCount)
        return QString("The query returned the wrong number of columns (valid=%1/current=%2)")
            .arg(resultColumnCount)
            .arg(count);

    QStringList names;
    std::vector<RowConverter::Target> targets;
    for (int i = 0; i < count; ++i) {
        const QString name(static_cast<const QChar*>(sqlite3_column_name16(statement.get(), i)));
        const auto target = converter.targetOf(sqlite3_column_decltype(statement.get(), i));
        if (name.isEmpty())
            return QString("The query returned un-described columns at position %1").arg(i);
        if (areDeclared && name != output.colName(i))
            return QString("The column '%1' does not match the name used in previous queries (%2)")
                .arg(name, output.colName(i));
        if (areDeclared && RowConverter::typeOf(target) != output.getMetaType(i).type)
            return QString("The meta-type of the column '%1' does not match previous queries").arg(name);
        names.append(name);
        targets.push_back(target);
    }
    if (!areDeclared)
        declareColumns(names, targets);
    return {};
}

void SqliteReader::declareColumns(const QStringList& names, const std::vector<RowConverter::Target>& targets)
{
    resultColumnCount = names.size();
    converter.setColumns(targets);
    output.setNumberOfColumns(0);
    for (int i = 0; i < resultColumnCount; ++i)
        output.addColumn(names[i], {RowConverter::typeOf(targets[i]), -1});
    if (action.mode == Action::FromColumnWithInput)
        queries.addOtherColumns(output);
}

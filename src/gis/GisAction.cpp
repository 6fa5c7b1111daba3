#include "gis/GisAction.h"

#include <QRegularExpression>

namespace {

bool matchesWhole(const QString& text, const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

QString badSetting(const QString& action, const char* setting, const QString& text, const char* expected)
{
    return QString("ERROR: %1: the setting '%2' is '%3'; it must be %4.")
        .arg(action, setting, text, expected);
}

} // namespace

GisAction::GisAction(const CatalogueEntry& entry, const char* logLabel, const XMLNode& node,
                     GlobalParameters* parameters)
    : ConnectorAction(entry, node, parameters), logLabel(logLabel)
{
}

bool GisAction::prepareRun()
{
    closeRun();
    return requireSpatialite(*this);
}

bool GisAction::openWorkDatabase(WorkDatabase& database, Metadata metadata)
{
    if (database.openPrivate() != SQLITE_OK)
        return fail("Could not open in-memory SQLite DB");
    const auto initialise = [&](const QString& function) {
        return execSpatialSql(database.get(), "SELECT " + function + "(1);", logLabel + ':' + function,
                              debug);
    };
    if (metadata != Metadata::None && initialise("InitSpatialMetadata"))
        return fail("Could not init spatial metadata(1)");
    if (metadata == Metadata::Advanced && initialise("InitAdvancedMetaData"))
        return fail("Could not init spatial metadata(2)");
    interruptWhenStopped(database.get(), globalParameters);
    return false;
}

bool GisAction::prepare(SqliteStatement& statement, const WorkDatabase& database, const QString& sql,
                        int userCommand)
{
    const int code = prepareSqlite(statement, database.get(), sql);
    if (statement)
        return false;
    // A text of blanks and comments prepares without a statement, and without an error.
    if (code == SQLITE_OK)
        return fail(userCommand ? emptyCommandMessage(logLabel, userCommand) : emptyStatement);
    return failUnlessStopped("Error SQLite: " + sqliteErrorText(code));
}

void GisAction::logCommand(int number, const QString& sql) const
{
    if (debug)
        logSpatialCommand(logLabel, number, sql);
}

bool GisAction::failUnlessStopped(const QString& message)
{
    return globalParameters->runningState == RunningState::Stopped || fail(message);
}

bool GisAction::findColumn(int& index, const OneRow& row, const QString& name)
{
    index = row.getIndexOfColumn(name);
    return index < 0 && fail(QString("Error: Cannot find column '%1' on pin 0.").arg(name));
}

bool GisAction::findGeometryColumn(int& index, const OneRow& row, const QString& name, const char* role)
{
    if (findColumn(index, row, name))
        return true;
    return row.getMetaType(index).type != 'U' &&
           fail(QString("Error: the %1 column '%2' on pin 0 does not have the String/Unknown meta-type.")
                    .arg(role, name));
}

bool GisAction::checkInteger(QString& sql, const char* setting, const QString& text)
{
    sql = text.trimmed();
    return !matchesWhole(sql, "[+-]?[0-9]+") && fail(badSetting(getName(), setting, text, "an integer"));
}

bool GisAction::checkDecimal(QString& sql, const char* setting, const QString& text)
{
    sql = text.trimmed();
    return !matchesWhole(sql, R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)") &&
           fail(badSetting(getName(), setting, text, "a number"));
}

GeometryBinder::GeometryBinder(ConnectorAction& action, const QString& label)
    : action(action), label(label), warnings(label + ": Some more BIND errors won't be reported")
{
}

bool GeometryBinder::bind(int format, sqlite3_stmt* statement, Cell cell, int first, qint64 rowIndex)
{
    const char* error = nullptr;
    return bindGeometry(buffer, format, statement, cell, first, &error) && report(error, rowIndex);
}

bool GeometryBinder::rebind(int format, sqlite3_stmt* statement, Cell cell, int first, qint64 rowIndex)
{
    const char* error = nullptr;
    return rebindGeometry(buffer, format, statement, cell, first, &error) && report(error, rowIndex);
}

bool GeometryBinder::report(const char* error, qint64 rowIndex)
{
    if (buffer.fatal)
        return action.fail();
    action.hasWarning = true;
    warnings.report([&] { return label + QString(" BIND error on row %1 (%2)").arg(rowIndex).arg(error); });
    return true;
}

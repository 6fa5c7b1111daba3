/*
 * Sets up the runs of the GIS actions, binds their geometry cells and words what goes wrong. The
 * set-up closes the previous run, opens an in-memory database, prepares statements in it and finds
 * columns of the input row; these steps return true on failure, so a caller joins them with || and
 * stops at the first that fails. GeometryBinder then binds cell after cell through one shared
 * buffer, and a cell that it cannot bind becomes a capped warning, or fails the run if the buffer
 * is fatal. The warning also says which other format the cell resembles.
 */
#include "gis/GisAction.h"

#include <QRegularExpression>

#include <cstring>

namespace {

// The pattern is anchored as a whole, alternatives included, so '12a' does not pass for digits.
bool matchesWhole(const QString& text, const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

QString badSetting(const QString& action, const char* setting, const QString& text, const char* expected)
{
    // One call to arg fills all four places, so a '%1' typed into the setting is shown as it
    // stands.
    return QString("ERROR: %1: the setting '%2' is '%3'; it must be %4.")
        .arg(action, setting, text, expected);
}

const char* formatName(int format)
{
    // In the order of the format numbers, 0 to 4, as is `kinds` in misreadCell; a new format needs
    // an entry in both.
    static constexpr const char* names[] = {"point", "rectangle", "WKT", "hexadecimal", "Base64"};
    return isGeometryFormat(format) ? names[format] : "";
}

/// The format that a text seems to be in; -1 when it looks like none.
int seemingFormat(const QString& text)
{
    // The bracket or EMPTY must follow the type, so that a text such as 'Point of sale' is not
    // taken for WKT.
    static const QRegularExpression wkt(
        "^(SRID=\\d+;)?(MULTI)?(POINT|LINESTRING|POLYGON|GEOMETRYCOLLECTION)\\s*(Z|M|ZM)?\\s*(\\(|EMPTY)",
        QRegularExpression::CaseInsensitiveOption);
    // The blobs begin with a 0, then the byte order and the SRID.
    static const QRegularExpression hex("^00(00|01)([0-9A-F]{2})+$",
                                        QRegularExpression::CaseInsensitiveOption);
    // 'AA' gives twelve zero bits: the first byte and half of the second. A to D then make the
    // second byte 0, and E to H make it 1, whatever the two top bits of the third byte are.
    static const QRegularExpression base64("^AA[A-H][A-Za-z0-9+/]+={0,2}$");
    static const QRegularExpression numbers(
        "^\\s*[-+]?[0-9.]+([eE][-+]?[0-9]+)?(\\s*[ ;]\\s*[-+]?[0-9.]+([eE][-+]?[0-9]+)?)*\\s*$");
    const QString trimmed = text.trimmed();
    if (wkt.match(trimmed).hasMatch())
        return WktFormat;
    if (hex.match(trimmed).hasMatch())
        return HexFormat;
    if (base64.match(trimmed).hasMatch() && trimmed.size() % 4 == 0)
        return Base64Format;
    if (numbers.match(trimmed).hasMatch()) {
        // Splits at the separators that `numbers` allows: '4.35 ; 50.85' gives 2 parts, a point,
        // and '1 2 3 4' gives 4, a rectangle. Three numbers are neither.
        const auto count = trimmed.split(QRegularExpression("\\s*[ ;]\\s*")).size();
        return count == 2 ? PointFormat : count == 4 ? RectangleFormat : -1;
    }
    return -1;
}

} // namespace

QString unsupportedFormat(const QString& text, const QString& action, int format,
                          std::initializer_list<int> accepted, const char* setting)
{
    QStringList formats;
    for (int each : accepted)
        formats << QString("%1 (%2)").arg(each).arg(formatName(each));
    // `accepted` must not be empty, since takeLast needs an item. With 2 and 3 the list reads '2
    // (WKT) or 3 (hexadecimal)'; with 2 alone there is no 'or'.
    const QString last = formats.takeLast();
    return text + (text.endsWith('.') ? " " : ": ") +
           QString("%1='%2'; %3 takes %4.")
               .arg(setting)
               .arg(format)
               .arg(action, formats.isEmpty() ? last : formats.join(", ") + " or " + last);
}

QString misreadCell(int format, Cell cell, const char* setting)
{
    // The beginning is enough to tell, and the cell is not aligned.
    const CellText cellText(cell);
    // Cutting at 1000 keeps the pairs of hexadecimal digits and the groups of four in Base64
    // whole, so a long blob still matches its pattern. A negative size counts as empty.
    QString text(std::clamp(cellText.size, 0, 1000), Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), cellText.units, 2 * std::size_t(text.size()));
    const int seeming = seemingFormat(text);
    // No hint is given when the cell looks like nothing known, or like the format it was read in:
    // the fault is then inside the cell, not in the setting.
    if (seeming < 0 || seeming == format)
        return {};
    constexpr int shown = 40;
    const QString value = text.size() > shown ? text.left(shown) + "..." : text;
    static constexpr const char* kinds[] = {"a point", "a rectangle", "WKT", "hexadecimal", "Base64"};
    return QString("; the cell holds '%1', which looks like %2").arg(value, kinds[seeming]) +
           (setting ? QString(" (%1='%2')").arg(setting).arg(seeming) : QString());
}

GisAction::GisAction(const CatalogueEntry& entry, const char* logLabel, const XMLNode& node,
                     GlobalParameters* parameters)
    : ConnectorAction(entry, node, parameters), logLabel(logLabel)
{
}

bool GisAction::prepareRun()
{
    // Drops the state of the previous run, so a derived prepareRun must call this one before it
    // builds its own state.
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
    // Advanced needs both steps, in this order; Spatial stops after the first.
    if (metadata != Metadata::None && initialise("InitSpatialMetadata"))
        return fail("Could not init spatial metadata(1)");
    if (metadata == Metadata::Advanced && initialise("InitAdvancedMetaData"))
        return fail("Could not init spatial metadata(2)");
    // Comes after the set-up, whose failures go to `fail`: a stop that interrupted it would be
    // told as a database error.
    interruptWhenStopped(database.get(), globalParameters);
    return false;
}

bool GisAction::prepare(SqliteStatement& statement, const WorkDatabase& database, const QString& sql,
                        int userCommand)
{
    const int code = prepareSqlite(statement, database.get(), sql);
    // The statement decides, not the code, because SQLITE_OK alone does not mean that there is
    // something to run.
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
    // When the user has stopped the run, `fail` is not reached, so the interrupted statement
    // leaves no error message.
    return globalParameters->runningState == RunningState::Stopped || fail(message);
}

bool GisAction::findColumn(int& index, const OneRow& row, const QString& name, const char* setting)
{
    // The index stays negative when the column is missing, so the caller must not use it after a
    // true.
    index = row.getIndexOfColumn(name);
    return index < 0 && fail(QString("Error: Cannot find column '%1' on pin 0.").arg(name) +
                             columnsOf(row, name, setting));
}

QString GisAction::namesOf(QStringList names, const QString& one, const QString& many)
{
    for (QString& name : names)
        name = '\'' + name + '\'';
    const QString last = names.takeLast();
    return names.isEmpty() ? one + ' ' + last : many + ' ' + names.join(", ") + " and " + last;
}

// The text begins with a blank, to follow a finished sentence. For an empty name the function
// calls itself with '-', which is merely not empty, to list the columns after the remark on the
// setting.
QString GisAction::columnsOf(const OneRow& row, const QString& missing, const char* setting)
{
    // An empty name is a setting left empty, not a column of that name.
    if (missing.isEmpty())
        return (setting ? QString(" The setting '%1' is empty.").arg(setting)
                        : QString(" The setting that names it is empty.")) +
               columnsOf(row, "-");
    QStringList names;
    for (int i = 0; i < row.numberOfColumns(); ++i)
        names.append(row.colName(i));
    return names.isEmpty() ? " It has no columns."
                           : " " + namesOf(names, "Its column is", "Its columns are") + '.';
}

bool GisAction::findGeometryColumn(int& index, const OneRow& row, const QString& name, const char* setting,
                                   const char* role)
{
    if (findColumn(index, row, name, setting))
        return true;
    // The index is valid here, but the column may hold another type; both conditions must be met
    // before its cells are read as geometries.
    return row.getMetaType(index).type != 'U' &&
           fail(QString("Error: the %1 column '%2' on pin 0 does not have the String/Unknown meta-type.")
                    .arg(role, name));
}

bool GisAction::failOnFormat(int format, std::initializer_list<int> accepted, const QString& text,
                             const char* setting)
{
    return fail(unsupportedFormat(text, getName(), format, accepted, setting));
}

bool GisAction::checkInteger(QString& sql, const char* setting, const QString& text)
{
    // `sql` is filled even when the check fails, so a caller must stop on true. ' 12 ' becomes
    // '12'; an empty text or '1;2' is refused, and the message quotes the text as it was typed.
    sql = text.trimmed();
    return !matchesWhole(sql, "[+-]?[0-9]+") && fail(badSetting(getName(), setting, text, "an integer"));
}

bool GisAction::checkDecimal(QString& sql, const char* setting, const QString& text)
{
    sql = text.trimmed();
    // A digit is needed on at least one side of the point: '5.', '.5' and '1e-3' pass, '.' and
    // '1,5' do not.
    return !matchesWhole(sql, R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)") &&
           fail(badSetting(getName(), setting, text, "a number"));
}

// Keeps a reference to the action and the bare pointer `setting`, so both must outlive the binder.
GeometryBinder::GeometryBinder(ConnectorAction& action, const QString& label, const char* setting)
    : action(action), label(label), setting(setting),
      warnings(label + ": Some more BIND errors won't be reported")
{
}

bool GeometryBinder::bind(int format, sqlite3_stmt* statement, Cell cell, int first, qint64 rowIndex,
                          bool chosen)
{
    // Before the binder, whose own message cannot say which setting is wrong.
    if (!isGeometryFormat(format))
        return action.fail(unsupportedFormat("GIS error: geometry not yet supported", action.getName(),
                                             format, everyFormat, setting ? setting : "geometryFormat"));
    const char* error = nullptr;
    // A cell of a column whose format is fixed gets the hint without a setting, since changing one
    // would not help.
    return bindGeometry(buffer, format, statement, cell, first, &error) &&
           report(error, rowIndex, format, cell, chosen ? setting : nullptr);
}

// The format is not checked again: `bind` must have accepted it for the same cell before, and left
// its blob in the buffer.
bool GeometryBinder::rebind(int format, sqlite3_stmt* statement, Cell cell, int first, qint64 rowIndex)
{
    const char* error = nullptr;
    return rebindGeometry(buffer, format, statement, cell, first, &error) &&
           report(error, rowIndex, format, cell, setting);
}

bool GeometryBinder::report(const char* error, qint64 rowIndex, int format, Cell cell,
                            const char* cellSetting)
{
    if (buffer.fatal)
        return action.fail();
    // Set outside the capped report, so that the run counts as having warnings even when the text
    // is no longer shown.
    action.hasWarning = true;
    // A negative format comes with the default null cell, which misreadCell must not be given.
    warnings.report([&] {
        return label + QString(" BIND error on row %1 (%2%3)")
                           .arg(rowIndex)
                           .arg(error, format < 0 ? QString() : misreadCell(format, cell, cellSetting));
    });
    return true;
}

#include "gis/files/ShapefileImport.h"

#include "common/FilePatterns.h"
#include "common/SqlText.h"
#include "gis/Spatialite.h"
#include "gis/files/Shapefile.h"
#include "host/StandardErrorToLog.h"
#include "system/Encodings.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

/// What SpatiaLite calls the table's key. A field of that name becomes the key, if its values are unique.
constexpr char keyName[] = "PK_UID";

QByteArray fieldName(DBFHandle dbf, int field)
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(dbf, field, name, nullptr, nullptr);
    return name;
}

QString problemWithFields(DBFHandle dbf, const QString& charset)
{
    if (const QString problem = problemWithCharset(charset); !problem.isEmpty())
        return problem;
    TextDecoder decoder = TextDecoder::open(charset).value();
    // SpatiaLite takes both lengths for signed.
    if (dbf->nRecordLength > SHRT_MAX || dbf->nHeaderLength > SHRT_MAX)
        return "the records of the .dbf file are too long";
    for (int field = 0; field < dbf->nFields; ++field) {
        if (!QByteArray("CDFLMN").contains(DBFGetNativeFieldType(dbf, field)))
            return QString("field %1 of the .dbf file has a type that is not supported").arg(field + 1);
        // Its values would be lost, and those of the fields after it read from its bytes.
        int width = 0;
        DBFGetFieldInfo(dbf, field, nullptr, &width, nullptr);
        if (width == 0)
            return QString("field %1 of the .dbf file is 0 bytes long").arg(field + 1);
        if (!decoder.decode(fieldName(dbf, field).constData()))
            return QString("the name of field %1 of the .dbf file is not in %2").arg(field + 1).arg(charset);
    }
    return {};
}

/// The field that SpatiaLite would not rename, though its table takes it for the geometry column: "geometry"
/// in any letter case with blanks at its end, which the table drops. -1 if there is none.
int blankEndedGeometryField(DBFHandle dbf)
{
    for (int field = 0; field < dbf->nFields; ++field) {
        const QByteArray name = fieldName(dbf, field);
        if (name.endsWith(' ') && qstricmp(name.trimmed(), "geometry") == 0)
            return field;
    }
    return -1;
}

/// `stem` followed by the first number from `from` that gives a name which no field of the file has, also
/// without the blanks at its end, nor any of `taken`, in any letter case.
QString freeName(DBFHandle dbf, const QString& stem, int from, const QStringList& taken = {})
{
    for (int number = from;; ++number) {
        const QString name = stem + QString::number(number);
        bool isTaken = taken.contains(name, Qt::CaseInsensitive);
        for (int field = 0; field < dbf->nFields && !isTaken; ++field)
            isTaken =
                name.compare(QString::fromLatin1(fieldName(dbf, field).trimmed()), Qt::CaseInsensitive) == 0;
        if (!isTaken)
            return name;
    }
}

/// The names of the table's columns, in their order.
QStringList columnNames(sqlite3* database)
{
    SqliteStatement table;
    prepareSqlite(table, database, QString("SELECT * FROM %1").arg(shapeTable));
    QStringList names;
    for (int column = 0; column < sqlite3_column_count(table.get()); ++column)
        names.append(sqlite3_column_name(table.get(), column));
    return names;
}

/// Gives the field that the table took for its geometry column a name of those that SpatiaLite gives a field
/// named "geometry", and the geometries, which were loaded under `loadedAs`, their usual name. Returns true
/// on a failure.
bool renameGeometryField(sqlite3* database, DBFHandle dbf, int field, const QString& loadedAs,
                         QStringList& warnings)
{
    const QStringList columns = columnNames(database);
    const auto column = std::find_if(columns.begin(), columns.end(), [](const QString& name) {
        return name.compare("geometry", Qt::CaseInsensitive) == 0;
    });
    if (column != columns.end()) {
        // SpatiaLite numbers from 0 the fields that it renames, which may have taken the first names.
        const QString renamed = freeName(dbf, "col_", 0, columns);
        if (execSqlite(database, QString("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                                     .arg(shapeTable, sqlIdentifier(*column), sqlIdentifier(renamed))))
            return true;
        warnings.append(QString("field %1, '%2', is read as '%3', as its name is that of the geometries.")
                            .arg(field + 1)
                            .arg(QString::fromLatin1(fieldName(dbf, field)), renamed));
    }
    return execSqlite(
        database,
        QString("ALTER TABLE %1 RENAME COLUMN %2 TO Geometry").arg(shapeTable, sqlIdentifier(loadedAs)));
}

QString openAttributes(DbfFile& dbf, const QString& path, qint64 shapes)
{
    QFile file(path);
    if (const QString problem = whyNoPlainFile(path); !problem.isEmpty())
        return QString("cannot open '%1': %2").arg(path, problem);
    if (!file.open(QIODevice::ReadOnly))
        return QString("cannot open '%1': %2").arg(path, file.errorString()) + otherCaseOf(path);
    SAHooks hooks = bufferedHooks();
    if (const QByteArray version = file.read(1); version == "\x03" || version == "\x83")
        dbf.reset(DBFOpenLL(path.toUtf8(), "rb", &hooks));
    if (!dbf)
        return QString("'%1' is not a dBase III file").arg(path);
    if (dbf->nRecords > shapes)
        return QString("'%1' has %2 records for %3 shapes")
            .arg(path, QString::number(dbf->nRecords), QString::number(shapes));
    if (file.size() < dbf->nHeaderLength + shapes * dbf->nRecordLength)
        return QString("'%1' is truncated").arg(path);
    return {};
}

/// The row ids of the loaded records, in their order, as runs of consecutive ids: most files are one run,
/// and a list of the ids took 8 bytes a record, 32 MiB for 4 million points.
class RowIds {
    struct Run {
        quint64 first;
        quint64 count;
    };

public:
    void append(sqlite3_int64 id)
    {
        // Without a sign, so that no sum overflows.
        if (runs.empty() || quint64(id) - runs.back().first != runs.back().count)
            runs.push_back({quint64(id), 0});
        ++runs.back().count;
    }

    /// Gives the ids one after another.
    class Cursor {
    public:
        explicit Cursor(const RowIds& ids) : runs(ids.runs) {}
        bool atEnd() const { return run == runs.size(); }
        sqlite3_int64 operator*() const { return sqlite3_int64(runs[run].first + offset); }
        void next()
        {
            if (++offset == runs[run].count) {
                ++run;
                offset = 0;
            }
        }

    private:
        const std::vector<Run>& runs;
        std::size_t run = 0;
        quint64 offset = 0;
    };

private:
    std::vector<Run> runs;
};

/// Notes the row id of each record that gets loaded: a field named PK_UID would be used for it.
class RowIdRecorder {
public:
    explicit RowIdRecorder(sqlite3* database) : database(database)
    {
        sqlite3_update_hook(database, note, this);
    }
    ~RowIdRecorder() { sqlite3_update_hook(database, nullptr, nullptr); }

    RowIds rowIds;

private:
    static void note(void* self, int change, const char*, const char* table, sqlite3_int64 rowId)
    {
        if (change == SQLITE_INSERT && qstrcmp(table, shapeTable) == 0)
            static_cast<RowIdRecorder*>(self)->rowIds.append(rowId);
    }

    sqlite3* database;
};

/// SpatiaLite puts triggers on the table it creates: one checks each geometry against the type and SRID that
/// the same load declared, others stamp the time of every insert. Run for each record, they take half of the
/// load; the table gives up its geometry column, and with it the triggers, as soon as it is loaded.
class TriggersOff {
public:
    explicit TriggersOff(sqlite3* database) : database(database) { enable(0); }
    ~TriggersOff() { enable(1); }

private:
    void enable(int on) { sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_TRIGGER, on, nullptr); }

    sqlite3* database;
};

struct NumberField {
    int field;
    SqliteStatement clear;
    /// SpatiaLite reads it as floating point, which rounds an integer beyond 2^53.
    bool isFloating = false;
    qint64 rounded = 0;
    int firstRounded = 0;
    QString firstRoundedText;
};

/// Whether the text is an integer that a double cannot hold: its digits differ from those of the double
/// nearest to it. A fraction of zeros counts as none.
bool isRoundedInteger(const char* text)
{
    const QByteArray number = QByteArray(text).trimmed();
    static const QRegularExpression integer(R"(^[+-]?0*(\d{16,})(\.0*)?$)");
    const QRegularExpressionMatch match = integer.match(QString::fromLatin1(number));
    if (!match.hasMatch())
        return false;
    const double nearest = std::abs(std::strtod(number.constData(), nullptr));
    return QString::number(nearest, 'f', 0) != match.captured(1);
}

std::vector<NumberField> numberFields(sqlite3* database, DBFHandle dbf)
{
    SqliteStatement table;
    prepareSqlite(table, database, QString("SELECT * FROM %1").arg(shapeTable));
    std::vector<NumberField> fields;
    const QByteArray key = QByteArray(sqlite3_column_name(table.get(), 0)).toUpper();
    // The table has the key, every other field that is no memo, and the geometry.
    for (int field = 0, column = 0; field < dbf->nFields; ++field) {
        const char type = DBFGetNativeFieldType(dbf, field);
        if (type == 'M' || fieldName(dbf, field).toUpper() == key)
            continue;
        const QString name = sqlite3_column_name(table.get(), ++column);
        if (type != 'N' && type != 'F' && type != 'L')
            continue;
        NumberField& number = fields.emplace_back(field);
        prepareSqlite(
            number.clear, database,
            QString("UPDATE %1 SET %2 = NULL WHERE _rowid_ = ?").arg(shapeTable, sqlIdentifier(name)));
        const QByteArray declared = QByteArray(sqlite3_column_decltype(table.get(), column)).toUpper();
        number.isFloating =
            declared.contains("DOUBLE") || declared.contains("REAL") || declared.contains("FLOA");
    }
    return fields;
}

/// SpatiaLite loads a number that is absent as 0, and an integer of a field that it reads as floating point
/// rounded, which `warnings` tell for each field. Returns true on a failure.
bool restoreMissingNumbers(sqlite3* database, DBFHandle dbf, const RowIds& rowIds, QStringList& warnings)
{
    std::vector<NumberField> fields = numberFields(database, dbf);
    if (fields.empty())
        return false;
    RowIds::Cursor rowId(rowIds);
    for (int record = 0, row = 0; record < dbf->nRecords && !rowId.atEnd(); ++record) {
        if (DBFIsRecordDeleted(dbf, record))
            continue;
        for (NumberField& number : fields) {
            const char* text = DBFReadStringAttribute(dbf, record, number.field);
            if (text && *text && *text != '*' && *text != '?') {
                if (number.isFloating && isRoundedInteger(text) && number.rounded++ == 0) {
                    number.firstRounded = row;
                    number.firstRoundedText = QString::fromLatin1(text).trimmed();
                }
                continue;
            }
            sqlite3_bind_int64(number.clear.get(), 1, *rowId);
            if (sqlite3_step(number.clear.get()) != SQLITE_DONE)
                return true;
            sqlite3_reset(number.clear.get());
        }
        rowId.next();
        ++row;
    }
    for (const NumberField& number : fields) {
        if (number.rounded == 0)
            continue;
        const QString first = QString("row %1 (%2)").arg(number.firstRounded).arg(number.firstRoundedText);
        warnings.append(
            QString("field '%1': ").arg(QString::fromLatin1(fieldName(dbf, number.field)).toLower()) +
            (number.rounded == 1 ? "1 integer on " + first + " lies beyond 2^53, and was"
                                 : QString("%1 integers, the first on %2, lie beyond 2^53, and were")
                                       .arg(number.rounded)
                                       .arg(first)) +
            " rounded to the nearest floating-point number, as which SpatiaLite reads the field.");
    }
    return false;
}

QString load(sqlite3* database, const QString& base, const QString& charset, int srid, DBFHandle dbf,
             QStringList& warnings)
{
    RowIdRecorder recorder(database);
    SpatialiteMessage message{};
    int rows = 0;
    const int flatten = 1, compress = 0, verbose = 0, spatialIndex = 0;
    const int geometryField = blankEndedGeometryField(dbf);
    const QString geometry = geometryField < 0 ? "Geometry" : freeName(dbf, "Geometry_", 1);
    bool isLoaded = false;
    {
        const TriggersOff triggersOff(database);
        const StandardErrorToLog output;
        // Unless it is told of the field, SpatiaLite takes it for an integer, and any other for random keys.
        isLoaded = DBFGetFieldIndex(dbf, keyName) >= 0
                       ? spatialite.load_shapefile_ex(database, base.toUtf8(), shapeTable, charset.toLatin1(),
                                                      srid, geometry.toLatin1(), nullptr, keyName, flatten,
                                                      compress, verbose, spatialIndex, &rows, message.data())
                       : spatialite.load_shapefile(database, base.toUtf8(), shapeTable, charset.toLatin1(),
                                                   srid, geometry.toLatin1(), flatten, compress, verbose,
                                                   spatialIndex, &rows, message.data());
    }
    if (!isLoaded)
        return message[0] ? QString(message.data()).trimmed() : "SpatiaLite gave no reason";

    const bool failed =
        execSqlite(database,
                   QString("BEGIN; SELECT DiscardGeometryColumn('%1', '%2')").arg(shapeTable, geometry)) ||
        (geometryField >= 0 && renameGeometryField(database, dbf, geometryField, geometry, warnings)) ||
        restoreMissingNumbers(database, dbf, recorder.rowIds, warnings) || execSqlite(database, "COMMIT");
    return failed ? sqlite3_errmsg(database) : "";
}

} // namespace

QString importShapefile(sqlite3* database, const QString& base, const QString& charset, int srid,
                        QStringList& warnings)
{
    if (!spatialite.load_shapefile || !spatialite.load_shapefile_ex)
        return "this SpatiaLite library cannot read shapefiles";

    // SpatiaLite overruns its buffers on a damaged file, and while it words why it cannot open one.
    qint64 shapes = 0;
    DbfFile dbf;
    QString problem = problemWithPath(base);
    if (problem.isEmpty())
        problem = problemWithShapes(base, shapes);
    if (problem.isEmpty())
        problem = openAttributes(dbf, base + ".dbf", shapes);
    if (problem.isEmpty())
        problem = problemWithFields(dbf.get(), charset);
    return problem.isEmpty() ? load(database, base, charset, srid, dbf.get(), warnings) : problem;
}

// Runs every GIS action that takes a blob over SpatiaLite blobs whose classes, counts and coordinates are
// damaged:  damaged-blobs SEED BLOBS [SECONDS]
// Each action takes the blobs in batches, each batch in a process of its own. A batch that crashes, or that
// takes longer than SECONDS (10 by default), is split until the blob that does it is found: so no row took
// longer than that. Says how many blobs each action took, and which crashed, hung or failed the run.

#include "common/SqliteHandles.h"
#include "gis/WorkDatabase.h"
#include "host/Locale.h"
#include "support/Isolation.h"
#include "support/Workbench.h"

#include <QApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

/// Every kind, with parts of every kind in the collection.
const char* const shapes[] = {
    "POINT(1 2)",
    "LINESTRING(0 0,1 1,2 0)",
    "POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,2 1,2 2,1 1))",
    "MULTIPOINT(0 0,1 1,2 2)",
    "MULTILINESTRING((0 0,1 1),(2 2,3 3,4 2))",
    "MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 6,5 5)))",
    "GEOMETRYCOLLECTION(POINT(1 1),LINESTRING(0 0,1 1),POLYGON((0 0,1 0,1 1,0 0)))",
};
/// Each shape in every dimension, plain and compressed.
const char* const forms[] = {"%1",
                             "CastToXYZ(%1)",
                             "CastToXYM(%1)",
                             "CastToXYZM(%1)",
                             "CompressGeometry(%1)",
                             "CompressGeometry(CastToXYZM(%1))"};

/// The blobs that SpatiaLite makes of these expressions.
std::vector<QByteArray> blobsOf(const QStringList& expressions)
{
    WorkDatabase database;
    if (!isSpatialiteAvailable() || database.open() != SQLITE_OK)
        qFatal("SpatiaLite is needed");
    std::vector<QByteArray> blobs;
    for (const QString& expression : expressions) {
        SqliteStatement statement;
        prepareSqlite(statement, database.get(), "SELECT " + expression);
        if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW ||
            !sqlite3_column_bytes(statement.get(), 0))
            qFatal("SpatiaLite makes no blob of %s", qPrintable(expression));
        blobs.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement.get(), 0)),
                           sqlite3_column_bytes(statement.get(), 0));
    }
    return blobs;
}

const std::vector<QByteArray>& soundBlobs()
{
    static const std::vector<QByteArray> blobs = [] {
        QStringList expressions;
        for (const char* shape : shapes)
            for (const char* form : forms)
                expressions << QString(form).arg(QString("GeomFromText('%1',4326)").arg(shape));
        return blobsOf(expressions);
    }();
    return blobs;
}

/// What joinGIS joins the damaged blobs with: polygons, as table B must have geometries of one type.
const std::vector<QByteArray>& joinedBlobs()
{
    static const std::vector<QByteArray> blobs =
        blobsOf({"GeomFromText('POLYGON((0 0,4 0,4 4,0 4,0 0))',4326)",
                 "GeomFromText('POLYGON((1 2,3 2,3 5,1 2))',4326)"});
    return blobs;
}

/// Where a blob keeps its classes, counts and coordinates: what the damage changes.
struct Fields {
    std::vector<int> classes, counts, coordinates;
    std::vector<int> latitudes; ///< of the whole vertices, in order
};

/// Walks a sound blob as SpatiaLite writes it, little-endian.
class FieldWalk {
public:
    explicit FieldWalk(const QByteArray& blob) : blob(blob)
    {
        for (int i = 0; i < 4; ++i)
            fields.coordinates.push_back(6 + 8 * i); // the bounding rectangle
        geometry();
    }

    Fields fields;

private:
    quint32 take(std::vector<int>& into)
    {
        into.push_back(at);
        quint32 value = 0;
        std::memcpy(&value, blob.constData() + at, 4);
        at += 4;
        return value;
    }

    void geometry(bool nested = false)
    {
        const quint32 type = take(fields.classes);
        const bool compressed = type > 1000000;
        const quint32 kind = type % 1000, variant = type % 1000000 / 1000;
        const int dimensions = variant == 0 ? 2 : variant == 3 ? 4 : 3;
        if (kind == 1)
            return vertices(1, dimensions, false, false);
        if (kind == 2)
            return vertices(take(fields.counts), dimensions, compressed, variant >= 2);
        if (kind == 3) {
            for (quint32 rings = take(fields.counts); rings > 0; --rings)
                vertices(take(fields.counts), dimensions, compressed, variant >= 2);
            return;
        }
        for (quint32 parts = nested ? 0 : take(fields.counts); parts > 0; --parts) {
            ++at; // the mark of a part
            geometry(true);
        }
    }

    void vertices(quint32 count, int dimensions, bool compressed, bool measured)
    {
        for (quint32 i = 0; i < count; ++i) {
            const bool whole = !compressed || i == 0 || i == count - 1;
            for (int d = 0; d < dimensions; ++d) {
                if (whole || (measured && d == dimensions - 1)) {
                    if (whole && d == 1)
                        fields.latitudes.push_back(at);
                    fields.coordinates.push_back(at);
                    at += 8;
                } else {
                    at += 4;
                }
            }
        }
    }

    const QByteArray& blob;
    int at = 39;
};

template<class T>
void put(QByteArray& blob, int at, T value)
{
    blob.replace(at, sizeof value, QByteArray(reinterpret_cast<const char*>(&value), sizeof value));
}

/// One to three changes of a class, a count, a coordinate, the latitude of two vertices in a row, which
/// makes an edge beyond the poles, the SRID, or a vertex copied onto the next, which makes a ring of one
/// vertex twice once a count is cut.
QByteArray damaged(const QByteArray& sound, const Fields& fields, std::mt19937& random)
{
    static constexpr quint32 kinds[] = {1, 2, 3, 4, 5, 6, 7}, variants[] = {0, 1000, 2000, 3000, 1000000};
    static constexpr quint32 counts[] = {0, 1, 2, 3, 4, 5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    static constexpr double coordinates[] = {90, 90.0000001, -95, 1000, -1e9, 1e151, 1e-151, NAN, INFINITY};
    static constexpr qint32 srids[] = {0, -1, 3857, 99999};
    constexpr int sridAt = 2;
    QByteArray blob = sound;
    const auto pick = [&](const auto& among) { return among[random() % std::size(among)]; };
    for (int changes = 1 + int(random() % 3); changes > 0; --changes) {
        const auto choice = random() % 6;
        if (choice == 4) {
            put(blob, sridAt, pick(srids));
        } else if (choice == 5 && fields.latitudes.size() >= 2) {
            // The x comes before its y.
            const std::size_t from = random() % (fields.latitudes.size() - 1);
            blob.replace(fields.latitudes[from + 1] - 8, 16, blob.mid(fields.latitudes[from] - 8, 16));
        } else if (choice == 0) {
            put(blob, pick(fields.classes), pick(kinds) + pick(variants));
        } else if (choice == 1 && !fields.counts.empty()) {
            const int at = pick(fields.counts);
            quint32 count = 0;
            std::memcpy(&count, blob.constData() + at, 4);
            const quint32 near[] = {count - 1, count + 1};
            put(blob, at, random() % 2 ? pick(near) : pick(counts));
        } else if (choice == 2 || fields.latitudes.size() < 2) {
            put(blob, pick(fields.coordinates), pick(coordinates));
        } else {
            const std::size_t first = random() % (fields.latitudes.size() - 1);
            const double latitude = pick(coordinates);
            put(blob, fields.latitudes[first], latitude);
            put(blob, fields.latitudes[first + 1], latitude);
        }
    }
    return blob;
}

struct Case {
    QString xml;
    /// joinGIS takes the sound blobs on its other pin.
    enum Pins { One, DamagedA, DamagedB } pins = One;
    /// It needs geometries of one type, which the sound blobs of every kind are not.
    bool oneType = false;
};

std::vector<Case> cases()
{
    std::vector<Case> all = {
        {"<ExpandGIS/>"},
        {"<SimplifyGIS/>"},
        {"<SimplifyGIS preserveTopology='1'/>"},
        {"<reprojectGIS SRIDDestination='3857'/>"},
        {"<GeometryInfo detailedInfo='1'/>"},
        {"<ClosestPoint computePos='1' precise='1'/>"},
        {"<saveShapeGIS fileName='t.shp' geometryFormat='4'/>", Case::One, true},
        {"<joinGIS joinColA='Geometry' joinColB='Geometry' geometryA='4' joinType='0'/>", Case::DamagedA},
        {"<joinGIS joinColA='Geometry' joinColB='Geometry' geometryA='4' ignoreErrorOnB='1'/>",
         Case::DamagedB, true},
    };
    for (int destination : {0, 1, 2, 3})
        all.push_back({QString("<ConvertGIS geometryFormatDest='%1'/>").arg(destination)});
    for (int mode : {0, 1, 2})
        all.push_back({QString("<ConcaveHull mode='%1' partition='Group' geometryFormat='4' checkSort='0'/>")
                           .arg(mode)});
    return all;
}

/// The damaged blobs in Base64, each a group of its own, with a point to project.
Table rowsOf(const std::vector<QByteArray>& blobs)
{
    Table table{{"Geometry", "Point", "Group:K"}, {}};
    for (std::size_t i = 0; i < blobs.size(); ++i)
        table.rows.push_back({QString(blobs[i].toBase64()), "1 3", unsigned(i)});
    return table;
}

enum Outcome { Ran, Failed, Crashed, Hung, FailedInSilence };
/// The status of a process whose run failed. A sanitizer's report, or a signal, is a crash.
constexpr int failedRun = 3, silentFailure = 4;

/// Runs the action over the blobs in a process of its own, for at most that long.
Outcome runApart(const Case& action, const std::vector<QByteArray>& blobs, std::chrono::seconds limit)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        {
            Workbench bench;
            const Table damaged = rowsOf(blobs), sound = rowsOf(joinedBlobs());
            std::vector<Input> inputs{damaged};
            if (action.pins == Case::DamagedA)
                inputs.push_back(sound);
            else if (action.pins == Case::DamagedB)
                inputs.insert(inputs.begin(), sound);
            const RunResult result = bench.run(action.xml, inputs);
            // A run may fail, with a word: saveShapeGIS and joinGIS's table B need geometries that can be
            // read.
            status = !result.failed() ? 0 : result.errors().isEmpty() ? silentFailure : failedRun;
        }
        _exit(status);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Hung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status))
        return Crashed;
    switch (WEXITSTATUS(status)) {
    case 0:
        return Ran;
    case failedRun:
        return Failed;
    case silentFailure:
        return FailedInSilence;
    default:
        return Crashed;
    }
}

struct Faults {
    int crashed = 0, hung = 0, silent = 0, refused = 0;

    int count() const { return crashed + hung + silent; }
};

/// Splits a batch that does not run until each blob that does not is found. A run that fails with a word
/// counts as refused, not as a fault, and is not split.
void find(const Case& action, const std::vector<QByteArray>& blobs, std::chrono::seconds limit,
          Faults& faults)
{
    const Outcome outcome = runApart(action, blobs, limit);
    if (outcome == Ran || (outcome == Failed && blobs.size() == 1)) {
        faults.refused += outcome == Failed;
        return;
    }
    if (blobs.size() > 1) {
        const auto half = blobs.begin() + blobs.size() / 2;
        find(action, {blobs.begin(), half}, limit, faults);
        find(action, {half, blobs.end()}, limit, faults);
        return;
    }
    (outcome == Crashed ? faults.crashed : outcome == Hung ? faults.hung : faults.silent)++;
    static constexpr const char* words[] = {"", "", "crashed", "hung", "failed without a word"};
    std::printf("  %s %s on %s\n", qPrintable(action.xml), words[outcome],
                blobs[0].toHex().toUpper().constData());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return std::fprintf(stderr, "usage: damaged-blobs SEED BLOBS [SECONDS A ROW] [SECONDS IN ALL]\n"), 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each fault as it is found
    const Isolation isolation;
    const QApplication application(argc, argv);
    fixLocale();
    std::mt19937 random(std::strtoul(argv[1], nullptr, 10));
    const int count = std::atoi(argv[2]);
    const std::chrono::seconds limit(argc > 3 ? std::atoi(argv[3]) : 10);
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(argc > 4 ? std::atoi(argv[4]) : 86400);

    const std::vector<QByteArray>& sound = soundBlobs();
    joinedBlobs();
    pluginPalette(); // once, before the processes part
    const std::vector<Case> actions = cases();
    std::vector<Faults> found(actions.size());
    int faults = 0;
    for (std::size_t i = 0; i < actions.size(); ++i)
        // The sound blobs show that the action runs.
        if (runApart(actions[i], actions[i].oneType ? joinedBlobs() : sound, limit) != Ran) {
            std::printf("%s does not run on sound blobs\n", qPrintable(actions[i].xml));
            ++faults;
        }

    // A batch at a time for every action, so that each has taken as many when the time is up.
    constexpr int batch = 250;
    int done = 0;
    for (; done < count && std::chrono::steady_clock::now() < end; done += batch) {
        std::vector<QByteArray> blobs;
        for (int i = done; i < std::min(count, done + batch); ++i) {
            const QByteArray& blob = sound[random() % sound.size()];
            blobs.push_back(damaged(blob, FieldWalk(blob).fields, random));
        }
        for (std::size_t i = 0; i < actions.size(); ++i)
            find(actions[i], blobs, limit, found[i]);
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        std::printf("%s: %d blobs, %d crashed, %d hung, %d failed without a word, %d refused with one\n",
                    qPrintable(actions[i].xml), std::min(done, count), found[i].crashed, found[i].hung,
                    found[i].silent, found[i].refused);
        faults += found[i].count();
    }
    return faults > 0;
}

/*
 * Feeds coordinates near the limits of a double, and blobs whose bytes contradict themselves, to
 * the GIS actions and to the geometry checks beneath them. The sweep runs each action on a
 * three-row table with one bad row, and the case's extractor turns the result into one value per
 * row, so the bad row and its neighbours are judged apart. The later tests let SpatiaLite make
 * blobs and compare what the checks say of them with known answers or with SpatiaLite's own.
 * Damaged blobs then go through whole runs, where a crash would end the test program.
 */
#include "GisFiles.h"

#include "gis/GeometryCells.h"
#include "gis/GeometryReach.h"
#include "gis/SpatialiteBlob.h"
#include "gis/WorkDatabase.h"

#include <functional>
#include <span>

// Coordinates too large or too small for the geometry library's arithmetic, on which some of its operations
// never returned or crashed, amid ordinary rows. Each such row gets what a row that cannot be computed gets.

namespace {

// The first three are finite, but their products are not: 1e300 squared would be 1e600, while the
// largest double is about 1.8e308. The last lies below the smallest normal double, about 2.2e-308,
// and is held with reduced precision. They stay text because they are pasted into cells as they
// are.
const char* const extremes[] = {"1e308", "-1e308", "1e300", "1e-320"};

/// A cell of this format whose coordinates include v; an ordinary one without v.
Value cellOf(int format, const QString& v = {})
{
    // With 1 the shape is the triangle 0 0, 1 0, 1 1, so the ordinary point 0.5 0.5 lies on its
    // slanting side.
    const QString c = v.isEmpty() ? "1" : v;
    // arg replaces all three places of %1 in one call, so the ring stays closed at 0 0 whatever
    // the coordinate is.
    const QString wkt = QString("POLYGON((0 0, %1 0, %1 %1, 0 0))").arg(c);
    switch (format) {
    case PointFormat:
        return "0.5 " + c;
    case RectangleFormat:
        return "0 0 " + c + ' ' + c;
    case WktFormat:
        return wkt;
    case HexFormat:
        return hexOf(wkt);
    // Base64Format lands here, and so would a format number that has no case of its own.
    default:
        return base64Of(wkt);
    }
}

/// Rows 0 and 2 are ordinary, row 1 has the extreme coordinate, in `Geometry` or `Point`.
Table sweepTable(int format, const QString& v, bool inPoint)
{
    Table table{{"id:K", "Geometry", "Point"}, {}};
    for (int i = 0; i < 3; ++i) {
        // The extreme goes into one column only; the other keeps an ordinary value in row 1, so a
        // result that is missing there comes from the column under test.
        const bool extreme = i == 1;
        table.rows.push_back({i, cellOf(format, extreme && !inPoint ? v : QString()),
                              extreme && inPoint ? "0.5 " + v : "0.5 0.5"});
    }
    return table;
}

// The extractors are lambdas made by free functions, outside the class, so gdalRead has to be
// public for them to call it on the fixture.
class OutOfReach : public GisFiles {
public:
    using GisFiles::gdalRead;
};

using Outcomes = std::function<Row(OutOfReach&, const RunResult&)>;

// The name is captured by value, because the function is stored in the table of cases and called
// long after this call has returned.
Outcomes column(const QString& name)
{
    return [name](OutOfReach&, const RunResult& result) { return result.table.column(name); };
}

/// What ogrinfo shows of each feature's geometry.
Outcomes savedGeometries(const QString& fileName)
{
    // The saved file is read back rather than the run's output table, since what counts here is
    // what reached the disk.
    return [fileName](OutOfReach& files, const RunResult&) {
        Row geometries;
        // One entry per feature, in file order, so a row that was dropped instead of saved without
        // a shape changes the size and fails the check for three outcomes.
        for (const QString& feature : files.gdalRead(fileName))
            geometries.push_back(feature.contains("POLYGON") || feature.contains("POINT") ? Value("drawn")
                                                                                          : missing);
        return geometries;
    };
}

// Row 1 has to come out as the case's cannotBeComputed and rows 0 and 2 as something else.
// Together this shows that the run went on and that the bad row did not spoil its neighbours.
TEST_F(OutOfReach, EveryActionGivesWhatARowThatCannotBeComputedGets)
{
    // The numbers are the values of geometryFormat. Point and rectangle text, 0 and 1, cannot hold
    // a ring of vertices, so actions that need a shape run with 2 to 4 only, and the page is
    // checked with the two blob formats.
    const std::vector<int> all = {0, 1, 2, 3, 4}, shapes = {2, 3, 4}, blobs = {3, 4}, points = {0};
    const Table zones{{"area", "zone"}, {{base64Of(square(-1, -1, 5)), "z"}}};
    // The cases fill these members by position, so a new member belongs at the end and needs a
    // default. The defaults suit an action that leaves the cell missing, reads the extreme from
    // Geometry and does not fail.
    const struct {
        QString element; ///< %1 is the format
        std::vector<int> formats;
        Outcomes outcomes;
        Value cannotBeComputed = missing;
        bool inPoint = false;
        QString error = {}; ///< which fails the run; the rows are joinGIS's table B
    } cases[] = {
        {"ExpandGIS geometryFormat='%1'", all, column("Geometry")},
        {"ExpandGIS geometryFormat='%1' distance='1e149'", all, column("Geometry")},
        {"SimplifyGIS geometryFormat='%1' preserveTopology='1'", shapes, column("Geometry")},
        {"SimplifyGIS geometryFormat='%1' tolerance='0.0001'", shapes, column("Geometry")},
        {"reprojectGIS geometryFormat='%1' SRIDDestination='3857'", all, column("Geometry")},
        {"ConvertGIS geometryFormat='%1' geometryFormatDest='2'", {0, 1, 3, 4}, column("Geometry")},
        {"ConvertGIS geometryFormat='%1' geometryFormatDest='4'", {2}, column("Geometry")},
        {"GeometryInfo geometryFormat='%1' col='Geometry' detailedInfo='1'", all, column("GeometryType")},
        {"GeometryInfo geometryFormat='%1' col='Geometry' detailedInfo='1'", all, column("Area")},
        {"ClosestPoint geometryFormat='%1'", shapes, column("ProjectedPoint")},
        {"ClosestPoint geometryFormat='%1'", shapes, column("ProjectedPoint"), missing, true},
        {"ConcaveHull geometryFormat='%1' partition='id' checkSort='0'", all, column("Geometry")},
        {"ConcaveHull geometryFormat='%1' partition='id' checkSort='0' mode='1'", all, column("Geometry")},
        {"ConcaveHull geometryFormat='%1' partition='id' checkSort='0' mode='2'", shapes, column("Geometry")},
        {"tesselateGIS points='Point' geometryName='Cell'", points, column("Cell"), missing, true},
        {"joinGIS joinColA='Geometry' geometryA='%1' joinColB='area' joinType='0' joinStatus='1'", all,
         column("GISJoinStatus"), "Error GIS"},
        {"joinGIS joinColA='Point' geometryA='0' joinColB='Geometry' geometryB='%1'",
         all,
         {},
         missing,
         false,
         "JoinGIS GIS error inserting geometry on row 1 from pin 1."},
        {"saveShapeGIS fileName='s.shp' geometryFormat='%1'", all, savedGeometries("s.shp")},
        {"saveShapeGIS fileName='s.gpkg' outputMode='2' geometryFormat='%1'", all, savedGeometries("s.gpkg")},
        {"saveShapeGIS fileName='s.html' outputMode='1' geometryFormat='%1'", blobs,
         [](OutOfReach& files, const RunResult&) {
             // A count other than one becomes the value itself, so the failure message shows how
             // often the word was found.
             const QByteArray page = files.readFile("s.html");
             return Row{page.count("POLYGON") == 1 ? Value("drawn once") : Value(page.count("POLYGON"))};
         },
         "drawn once"},
    };
    for (const auto& c : cases)
        for (int format : c.formats)
            for (const QString v : extremes) {
                const QString element = '<' + c.element.arg(format) + "/>";
                const Table table = sweepTable(format, v, c.inPoint);
                // joinGIS reads two inputs. Where an error is expected, the sweep table is on both
                // pins: side A uses its ordinary Point column and side B its Geometry column with
                // the extreme in row 1, hence "row 1 from pin 1" in the message.
                std::vector<Input> inputs = {table};
                if (c.element.startsWith("joinGIS"))
                    inputs = c.error.isEmpty() ? std::vector<Input>{table, zones}
                                               : std::vector<Input>{table, table};
                const RunResult result = run(element, inputs);
                const QString what = element + ' ' + v;
                // This has to come before the outcomes are taken: the case that expects an error
                // has an empty function there, and calling it would throw.
                if (!c.error.isEmpty()) {
                    EXPECT_TRUE(result.failed()) << what.toStdString();
                    EXPECT_EQ(result.errors(), c.error) << what.toStdString();
                    continue;
                }
                // ASSERT leaves the whole test, so the combinations after a failed run are not
                // tried; the message therefore carries the element, the extreme and the run's log.
                ASSERT_TRUE(result.succeeded()) << what.toStdString() << result.all().toStdString();
                const Row outcomes = c.outcomes(*this, result);
                if (outcomes.size() == 1) { // the page
                    EXPECT_EQ(outcomes[0], c.cannotBeComputed) << what.toStdString();
                    continue;
                }
                // Guards the indexing below, which reads entries 0 to 2.
                ASSERT_EQ(outcomes.size(), 3u) << what.toStdString() << result.all().toStdString();
                EXPECT_EQ(outcomes[1], c.cannotBeComputed) << what.toStdString();
                // Both comparisons are needed. For joinGIS the bad outcome is "Error GIS", so an
                // ordinary row with a missing status would pass the first one alone.
                for (int ordinary : {0, 2})
                    EXPECT_TRUE(outcomes[ordinary] != c.cannotBeComputed && outcomes[ordinary] != missing)
                        << what.toStdString() << " row " << ordinary;
            }
    // The loaders reproject what they read: a file with such a geometry fails.
    for (const QString v : extremes)
        for (const QString loader : {"loadShape fileName='f.shp' SRID='3857'",
                                     "loadGeoPkg fileName='f.gpkg' tableName='layer' reprojection='1'"}) {
            // Takes the text between the first two quotes, which is f.shp or f.gpkg, so fileName
            // has to stay the first attribute of each loader.
            const QString fileName = loader.section('\'', 1, 1);
            // The same name serves for all four extremes, so the file of the round before is
            // removed before the next is written.
            QFile::remove(path(fileName));
            // The CSV text has the geometry as WKT in its first column, again with the extreme in
            // row 1 of three. The GeoPackage is given its reference system when it is written,
            // while loadShape is told it by its SRID attribute.
            gdalWrite(fileName,
                      QString("WKT,n\nPOINT(1 2),0\nPOINT(%1 %1),1\nPOINT(2 3),2\n").arg(v).toUtf8(),
                      fileName.endsWith("gpkg") ? QStringList{"-a_srs", "EPSG:3857"} : QStringList{});
            const RunResult result = run('<' + loader + "/>");
            EXPECT_TRUE(result.failed()) << loader.toStdString() << ' ' << v.toStdString();
            EXPECT_THAT(result.errors(), Has("1 of its geometries cannot be reprojected from SRID 3857"))
                << loader.toStdString() << ' ' << v.toStdString();
        }
}

} // namespace

namespace {

/// The blob of an expression, in a work database that makes points in their short form when asked.
QByteArray blobOf(const QString& expression, bool tinyPoints = false)
{
    // Each call opens its own database, so the short form of points, which is a setting of the
    // connection, does not carry over to the next blob.
    WorkDatabase database;
    EXPECT_TRUE(isSpatialiteAvailable());
    EXPECT_EQ(database.open(), SQLITE_OK);
    if (tinyPoints) {
        EXPECT_EQ(execSqlite(database.get(), "SELECT EnableTinyPoint()"), SQLITE_OK);
    }
    SqliteStatement query;
    prepareSqlite(query, database.get(), "select " + expression);
    EXPECT_EQ(sqlite3_step(query.get()), SQLITE_ROW) << expression.toStdString();
    // The bytes are copied here because SQLite's pointer is valid only as long as the statement,
    // which ends with this function.
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(query.get(), 0)),
                      sqlite3_column_bytes(query.get(), 0));
}

// The margin is what an action would add to the coordinates, such as a buffer's distance; 0 judges
// the coordinates alone.
bool inReach(const QByteArray& blob, double margin = 0)
{
    return blobInReach(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), margin);
}

} // namespace

TEST(GeometryReach, FindsTheCoordinateInEveryPartOfEveryKindOfBlobAndText)
{
    // %1 is the coordinate that changes: the last of each part, where a walk that goes astray ends.
    const QString geometries[] = {
        "GeomFromText('POINT(1 %1)')",
        "GeomFromText('LINESTRING Z(0 0 0, 1 1 %1)')",
        "GeomFromText('LINESTRING M(0 0 %1, 1 1 1)')",
        "GeomFromText('POLYGON ZM((0 0 0 0, 9 0 0 0, 9 9 0 0, 0 0 0 0), (1 1 0 0, 2 1 0 0, 2 2 0 %1, 1 1 0 0))')",
        "GeomFromText('MULTIPOLYGON(((0 0, 9 0, 9 9, 0 0)), ((1 1, 2 1, 2 %1, 1 1)))')",
        "GeomFromText('GEOMETRYCOLLECTION(POINT(1 1), LINESTRING(0 0, 1 1), POLYGON((0 0, 1 0, %1 1, 0 0)))')",
        "CompressGeometry(GeomFromText('LINESTRING(0 0, 1 1, 2 2, 3 %1)'))",
        "CompressGeometry(GeomFromText('LINESTRING ZM(0 0 0 0, 1 1 1 %1, 2 2 2 2, 3 3 3 3)'))",
        "CompressGeometry(GeomFromText('MULTIPOLYGON Z(((0 0 0, 9 0 0, 9 9 0, 0 0 0)), ((1 1 0, 2 1 0, 2 2 "
        "0, 1 1 %1)))'))",
        "MakePoint(1, %1)",
    };
    // The bounds are on the magnitude, so the sign does not matter: 1e149 and -1e-149 pass, 1e300
    // and -1e-320 do not. Zero passes although it is smaller than any lower bound, and has to,
    // being an ordinary coordinate.
    const std::pair<const char*, bool> coordinates[] = {
        {"5", true}, {"0", true}, {"-1e-149", true}, {"1e300", false}, {"-1e-320", false}, {"1e149", true}};
    for (const QString& geometry : geometries)
        for (const auto& [coordinate, expected] : coordinates) {
            const QString expression = geometry.arg(coordinate);
            const bool tiny = geometry.startsWith("MakePoint");
            const QByteArray blob = blobOf(expression, tiny);
            // Byte 1 is 81 for a short point and 01 for the full form. Without this check the
            // MakePoint row could be tested in the full form unnoticed, leaving the short layout
            // uncovered.
            ASSERT_EQ(blob.at(1), tiny ? '\x81' : '\x01') << expression.toStdString();
            EXPECT_EQ(inReach(blob), expected) << expression.toStdString();
            // The text check is given the whole SQL expression, function names included, so it has
            // to find the numbers among other text and give the same answer as the blob check.
            EXPECT_EQ(wktInReach(expression.toStdString()), expected) << expression.toStdString();
        }
    // A buffer's distance must fit beside the coordinates.
    EXPECT_TRUE(inReach(blobOf("MakePoint(1, 1e140)"), 9.99e149));
    // The sum decides: 1e148 and 9.99e149 make 1.009e150, which is too much, while 1e140 above
    // hardly changes 9.99e149. The minus sign does not help, as the magnitude is added.
    EXPECT_FALSE(inReach(blobOf("MakePoint(1, -1e148)"), 9.99e149));
    EXPECT_FALSE(inReach(blobOf("MakePoint(1, 1)"), 1e151));
    // What is no geometry SpatiaLite judges.
    EXPECT_TRUE(inReach(QByteArray("\x00\x01", 2)));
    // Takes off the end byte and the last 8-byte coordinate and puts the end byte back, so the
    // point has an x but no y. The answer true leaves such a blob to SpatiaLite instead of calling
    // it out of reach.
    EXPECT_TRUE(inReach(blobOf("GeomFromText('POINT(1 1)')").chopped(9) + '\xFE'));
}

TEST(GeometryReach, ReadsTheNumbersOfWktAsTheWktReaderSplitsThem)
{
    // The reader starts a number at a sign that follows a digit: "1e1-1e200" is 10 and -1e200.
    const std::pair<const char*, bool> texts[] = {
        {"POINT(1e1-1e200)", false},     {"POINT(12-.5e200)", false},   {"POINT(1e-1-1e200)", false},
        {"POINT(1 2e+200)", false},      {"POINT(1.2.3e200 1)", false}, {"POINT(1e-1-1e-5)", true},
        {"POINT(-1e-149 +1e149)", true}, {"POINT(1 1e)", true},         {"LINESTRING(0 0,1-1e-5,2 2)", true},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(wktInReach(text), expected) << text;
    // Without an exponent: the digits of a long number that follows a short one are read.
    EXPECT_FALSE(wktInReach("POINT(1-1" + std::string(200, '0') + ")"));
}

/// The same point blob in the other byte order.
QByteArray bigEndian(QByteArray blob)
{
    // Fits points with x and y only: a z or m would lie behind the last field listed and keep its
    // old byte order.
    const bool tiny = blob.at(1) == '\x81';
    // Start and length of each number: the SRID, the four doubles of the bounding box, the class,
    // x and y. Single bytes, such as the one at 38, have no order and are left out.
    const std::pair<int, int> fields[] = {{2, 4},  {6, 8},  {14, 8}, {22, 8},
                                          {30, 8}, {39, 4}, {43, 8}, {51, 8}};
    const std::pair<int, int> tinyFields[] = {{2, 4}, {7, 8}, {15, 8}};
    // The two arrays differ in length, so one is made a span and the other converts to it, which
    // gives both branches one type.
    for (const auto& [at, size] : tiny ? std::span<const std::pair<int, int>>(tinyFields) : fields)
        std::reverse(blob.begin() + at, blob.begin() + at + size);
    // The mark of the byte order changes with the numbers; otherwise a reader would take the
    // reversed bytes for little-endian ones.
    blob[1] = tiny ? '\x80' : '\x00';
    return blob;
}

TEST(SpatialiteBlob, ReadsThePointThatStXAndStYRead)
{
    const QString points[] = {"MakePoint(1.5, -2.25)", "MakePointZ(1.5, -2.25, 3)",
                              "MakePointM(1.5, -2.25, 3)", "MakePointZM(1.5, -2.25, 3, 4)"};
    const QString others[] = {"GeomFromText('MULTIPOINT(1.5 -2.25)')",
                              "GeomFromText('GEOMETRYCOLLECTION Z(POINT Z(1.5 -2.25 3))')",
                              "CompressGeometry(GeomFromText('POINT(1.5 -2.25)'))",
                              "GeomFromText('MULTIPOINT(1.5 -2.25, 3 4)')",
                              "GeomFromText('LINESTRING(1.5 -2.25, 3 4)')",
                              "GeomFromText('GEOMETRYCOLLECTION(POINT(1.5 -2.25), LINESTRING(0 0, 1 1))')"};
    std::vector<QByteArray> blobs;
    double x = 0, y = 0;
    // Four kinds of point in two forms give eight blobs, and each is also tried cut short.
    for (const QString& point : points)
        for (bool tiny : {false, true}) {
            blobs.push_back(blobOf(point, tiny));
            // Without its last coordinate, which SpatiaLite reads beyond the end of a short point.
            const QByteArray shorter = blobs.back().chopped(9) + '\xFE';
            EXPECT_FALSE(
                blobPoint(reinterpret_cast<const unsigned char*>(shorter.data()), shorter.size(), x, y));
        }
    blobs.push_back(bigEndian(blobOf(points[0])));
    blobs.push_back(bigEndian(blobOf(points[0], true)));
    // The first three of these hold a single point and nothing else, and are read like a point;
    // the last three hold more or another kind and give none.
    for (const QString& other : others)
        blobs.push_back(blobOf(other));
    int read = 0;
    for (const QByteArray& blob : blobs) {

        // SpatiaLite supplies the expected answer. In SQL a null on either side of || makes the
        // whole text null, and coalesce turns that into "none". The values 1.5 and -2.25 are exact
        // in binary, so both sides print them alike.
        const QString expected = spatialValue("coalesce(ST_X(b)||' '||ST_Y(b), 'none') from (select x'" +
                                              blob.toHex() + "' as b)");
        const bool found = blobPoint(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), x, y);
        EXPECT_EQ(found ? QString("%1 %2").arg(x).arg(y) : "none", expected) << blob.toHex().toStdString();
        read += found;
    }
    // Eight points, two in the other byte order and three of the others. The count keeps the loop
    // from passing with "none" on both sides throughout.
    EXPECT_EQ(read, 13); // all but the last three
}

/// Blobs whose counts or class do not fit their bytes, or whose parts are not of their class, or with a line
/// or ring shorter than its kind allows, on which SpatiaLite or GEOS crashed.
const QString line = "LINESTRING(0 0, 10 0)";

std::vector<QByteArray> damagedBlobs()
{
    // The class stands at 39, and the first count after it.
    const auto with = [](const QString& wkt, quint32 value, int at = 43) {
        // Starts from an intact blob and overwrites four bytes, so just one number is wrong and
        // the length stays the same.
        QByteArray blob = QByteArray::fromHex(hexOf(wkt).text().toLatin1());
        // little-endian, as SpatiaLite writes on this machine
        return blob.replace(at, 4, QByteArray(reinterpret_cast<const char*>(&value), 4));
    };
    const QString triangle = "POLYGON((0 0,1 0,1 1,0 0))", points = "MULTIPOINT(0 0,1 1,2 2)";
    return {QByteArray::fromHex("0081E6100000"
                                "02"
                                "000000000000F83F00000000000002C0"
                                "FE"), // XYZ, with x, y
            with(square(0, 0), 0x20000002), with(line, 0x7FFFFFFF), with(line, 0),
            // points as a multipolygon, as a multilinestring, lines as a multipolygon
            with(points, 6, 39), with(points, 5, 39), with("MULTILINESTRING((0 0,1 1),(2 2,3 3))", 6, 39),
            with(line, 1), with(triangle, 1, 47), with(triangle, 0)};
}

TEST(DamagedBlob, GivesMissingResultsAndTheRunGoesOn)
{
    const std::pair<QString, QString> cases[] = {
        {"ExpandGIS", "Geometry"},
        {"SimplifyGIS", "Geometry"},
        {"reprojectGIS SRIDDestination='3857'", "Geometry"},
        {"ConvertGIS geometryFormatDest='2'", "Geometry"},
        {"GeometryInfo col='Geometry' detailedInfo='1'", "GeometryType"},
        {"ClosestPoint computePos='1'", "ProjectedPoint"},
        {"ConcaveHull mode='2' partition='Group' checkSort='0'", "Geometry"},
    };
    // Ten blobs, two formats and seven actions make 140 runs. Hex and Base64 are the formats that
    // carry a blob's bytes unchanged into the action.
    for (const QByteArray& damaged : damagedBlobs())
        for (int format : {HexFormat, Base64Format}) {
            const auto cell = [&](const QByteArray& blob) -> Value {
                return QString(format == HexFormat ? blob.toHex().toUpper() : blob.toBase64());
            };
            const Value good = cell(QByteArray::fromHex(hexOf(square(0, 0, 10)).text().toLatin1()));
            // Each row has its own Group, so ConcaveHull gives one result per row and the
            // positions can be compared as for the other actions.
            const Table input{{"Geometry", "Point", "Group:K"},
                              {{good, "1 3", 0}, {cell(damaged), "1 3", 1}, {good, "1 3", 2}}};
            for (const auto& [element, result] : cases) {
                const QString xml = QString("<%1 geometryFormat='%2'/>").arg(element).arg(format);
                const RunResult run = Workbench().run(xml, {input});
                ASSERT_TRUE(run.succeeded()) << xml << run.all();
                const Row results = run.table.column(result);
                EXPECT_TRUE(results.at(1).isMissing()) << xml << damaged.toHex().toStdString();
                // The same shape stands before and after the damaged one, so this fails if the
                // damage spoils the rows that follow it.
                EXPECT_FALSE(results.at(0).isMissing() || results.at(2).isMissing()) << xml;
            }
        }
}

TEST(DamagedBlob, ARingShorterThanWktAllowsIsReadUnlessItIsOneVertexTwice)
{
    // Blobs that SpatiaLite itself makes, as loadGeoPkg does of a GeoPackage's WKB.
    const QString twice =
        "GeomFromWKB(x'010300000001000000020000000000000000000000000000000000F03F0000000000000000"
        "000000000000F03F',4326)";
    // The facts are the type, the number of points, the number of rings and the validity. The
    // polygon with a hole has 4 points in its outer ring and 3 in the inner one, so 7 points and 2
    // rings. Short rings are read but enclose no area, hence the validity 0.
    const std::pair<QString, Row> cases[] = {
        // GEOS cannot make it, and its triangulation crashed on what SpatiaLite gave it.
        {twice, {missing, 0u, 0u, missing}},
        {"CompressGeometry(CastToXYZ(" + twice + "))", {missing, 0u, 0u, missing}},
        {"MakePolygon(GeomFromText('LINESTRING(0 0,1 0,0 0)',4326))", {"POLYGON", 3u, 1u, 0u}},
        {"MakePolygon(GeomFromText('LINESTRING(0 0,4 0,4 4,0 0)',4326),"
         "GeomFromText('MULTILINESTRING((1 1,2 1,1 1))',4326))",
         {"POLYGON", 7u, 2u, 0u}},
        // a polygon whose one ring holds (0 0) and (1 0)
        {"GeomFromWKB(x'0103000000010000000200000000000000000000000000000000000000000000000000F03F"
         "0000000000000000',4326)",
         {"POLYGON", 2u, 1u, 0u}},
    };
    for (const auto& [expression, facts] : cases) {
        // hex() gives the text that geometryFormat='3' reads, so the blob reaches the action byte
        // for byte.
        const Value blob = spatialValue("hex(" + expression + ")");
        const Table input{{"Geometry", "Group:K"}, {{blob, 0}}};
        const RunResult info = Workbench().run("<GeometryInfo geometryFormat='3'/>", {input});
        ASSERT_TRUE(info.succeeded()) << info.all();
        const Row read = {info.table.column("GeometryType")[0], info.table.column("NPoints")[0],
                          info.table.column("NRings")[0], info.table.column("IsValid")[0]};
        EXPECT_EQ(read, facts) << expression;
        // Only success is asked of the hull, whatever it holds, because the point is that
        // triangulating these rings comes back at all.
        const RunResult hull = Workbench().run(
            "<ConcaveHull mode='2' allowHoles='1' partition='Group' geometryFormat='3' checkSort='0'/>",
            {input});
        EXPECT_TRUE(hull.succeeded()) << hull.all();
    }
}

TEST(GeometryReach, ClosestPointKeepsALineThatCannotBeComputedForTheRowsThatShareIt)
{
    for (int format : {WktFormat, HexFormat, Base64Format}) {
        // Rows with the same key share one line, so the second row meets a line already found to
        // be out of reach and has to get the same answer as the first.
        const Table input{{"key", "Geometry", "Point"},
                          {{"a", cellOf(format, "1e300"), "0.5 0.5"},
                           {"a", cellOf(format, "1e300"), "0.5 0.5"},
                           {"b", cellOf(format), "0.5 0.5"}}};
        const RunResult result = Workbench().run(
            QString("<ClosestPoint geometryFormat='%1' flagCol='key' computePos='1'/>").arg(format), {input});
        ASSERT_TRUE(result.succeeded()) << result.all();
        // The last row has a new key and so a new line, the ordinary triangle. Its point 0.5 0.5
        // lies on the side from 0 0 to 1 1 and is therefore its own closest point.
        EXPECT_EQ(result.table.column("ProjectedPoint"), Row({missing, missing, "0.5 0.5"})) << format;
        EXPECT_EQ(result.table.column("LineLength").at(1), missing) << format;
    }
}

// What SpatiaLite writes to standard error by itself reaches the log, under the name of the action.

#include "support/Assertions.h"
#include "support/Programs.h"

#include <QTemporaryDir>

TEST(LibraryMessages, GoThroughTheLogWithTheActionsName)
{
    const QTemporaryDir directory;
    QFile graph(directory.filePath("graph.xml"));
    ASSERT_TRUE(graph.open(QIODevice::WriteOnly));
    // Points that the statement declares polygons: SpatiaLite says so itself, and the run then fails.
    graph.write("<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>SELECT '1 2' AS Geometry</sql>"
                "</readSQLite><saveShapeGIS id='2' geometryFormat='0' fileName='t.shp' userMakeGeom='1' "
                "userMakeGeomSQL=\"SELECT RecoverGeometryColumn('tmp_poly', 'geometry', 4326, 'POLYGON', "
                "'XY')\"/></Actions><Wire from='1' to='2'/></Graph>");
    graph.close();
    const ProgramResult result = runHost({"run", graph.fileName()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(result.err.startsWith("saveShapeGIS #2: RecoverGeometryColumn(): validation failed\n"))
        << result.err;
}

TEST(LibraryMessages, NoneComesOnceARowFromTheStatementsOfTheRows)
{
    const QTemporaryDir directory;
    QFile graph(directory.filePath("graph.xml"));
    ASSERT_TRUE(graph.open(QIODevice::WriteOnly));
    // A polygon that crosses itself, on which GEOS and RTTOPO had their words, and a point of an SRID that
    // SpatiaLite does not know, of which it said so: each for every row.
    graph.write(
        "<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>SELECT "
        "'POLYGON((0 0,1 1,1 0,0 1,0 0))' AS W, '00019F860100000000000000F03F0000000000000040000000000000"
        "F03F00000000000000407C01000000000000000000F03F0000000000000040FE' AS H FROM (VALUES (1),(2),(3))"
        "</sql></readSQLite><GeometryInfo id='2' col='W' geometryFormat='2' detailedInfo='1'/>"
        "<GeometryInfo id='3' col='H' geometryFormat='3' detailedInfo='1'/><reprojectGIS id='4' "
        "geometryCol='H' geometryFormat='3' SRIDDestination='3857' newCol='1'/></Actions><Wire from='1' "
        "to='2'/><Wire from='2' to='3'/><Wire from='3' to='4'/></Graph>");
    graph.close();
    const ProgramResult result = runHost({"run", graph.fileName(), "--print", "4"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err,
              "GeometryInfo #3: ShapeInfoGIS: row 0 has a geometry of SRID 99999, which SpatiaLite "
              "does not know: its Area and Perimeter are missing, as are those of every geometry "
              "of that SRID\n"
              "reprojectGIS #4: ReprojectGIS: row 0 has a geometry of SRID 99999, which SpatiaLite "
              "does not know: it is missing, as is every geometry of that SRID\n");
    EXPECT_EQ(result.out.count('\n'), 4) << result.out;
}

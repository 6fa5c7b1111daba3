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

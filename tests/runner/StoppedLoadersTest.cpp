// A stop while a GIS loader reads a file says only that the run was stopped.

#include "support/Programs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <sys/inotify.h>

namespace {

QString writeGraph(const QTemporaryDir& directory, const QString& name, const QString& actions,
                   const QString& wires = {})
{
    QFile file(directory.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("<Graph><Actions>" + actions + "</Actions>" + wires + "</Graph>").toUtf8());
    return file.fileName();
}

} // namespace

TEST(StoppedLoaders, AStopWhileAShapefileIsReadAddsNoComplaintOfTheLibrary)
{
    QTemporaryDir directory;
    const QString writer = writeGraph(
        directory, "write.xml",
        "<readSQLite id='1' fileName=':memory:'><sql>WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n) SELECT 'town ' || i AS name, (i % 90) || ' ' || (i % 180) AS Geometry FROM n LIMIT 300000"
        "</sql></readSQLite><saveShapeGIS id='2' geometryFormat='0' fileName='p.shp'/>",
        "<Wire from='1' to='2'/>");
    ASSERT_EQ(runHost({"run", writer}).exitCode, 0);
    const QString reader =
        writeGraph(directory, "read.xml", "<loadShape id='1' fileName='p.shp' charset='UTF-8'/>");
    // SpatiaLite reads the file in small pieces while it fills its table: the stop comes at one of them.
    for (int nth : {1, 10, 100, 1000}) {
        const ProgramResult result =
            signalHostAtEvent({"run", reader}, directory.filePath("p.shp"), IN_ACCESS, nth, {SIGTERM});
        EXPECT_EQ(result.exitCode, 1) << nth;
        EXPECT_EQ(result.err, "quorvela-host: the run was stopped\n") << nth;
    }
}

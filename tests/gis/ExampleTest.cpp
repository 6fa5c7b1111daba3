/*
 * Runs the host program on the example graph and on the graph in the README, then checks its exit
 * code, its printed output and, through GDAL, the files it wrote.
 */
#include "GisFiles.h"

#include "support/Programs.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using Example = GisFiles;

TEST_F(Example, DrawsAndSavesTheTerritories)
{
    const ProgramResult result =
        runHost({"run", EXAMPLES "/gis-territories.xml", "--print", "6", "--set", "output=" + path("t")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.count('*'), 10) << result.out;
    EXPECT_THAT(result.out, Has("bb*bb"));
    EXPECT_THAT(gdalRead("t.gpkg").value(5),
                Has("city (String) = Liège; points (String) = 50.63 5.57; POLYGON"));
}

TEST_F(Example, TheReadmeGraphMakesAZone)
{
    QFile readme(EXAMPLES "/../README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The lazy match stops at the first closing fence, so the first XML block of the README is the
    // graph that runs. The option lets the dot cross line ends.
    const QRegularExpressionMatch graph =
        QRegularExpression("```xml\n(.*?)```", QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(readme.readAll()));
    ASSERT_TRUE(graph.hasMatch());
    writeFile("zones.xml", graph.captured(1).toUtf8());

    const ProgramResult result = runHost({"run", path("zones.xml"), "--print", "1"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\"city\",\"Geometry\"\n\"Brussels\",\"50.85 4.35\"\n");
    // The extent is 0.1 to each side of the printed point, with x first: 4.35 gives 4.25 to 4.45.
    EXPECT_THAT(gdalSummary("zones.shp"), Has("Extent: (4.250000, 50.750000) - (4.450000, 50.950000)"));
}

} // namespace

#include "GisFiles.h"

#include "support/Programs.h"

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

} // namespace

#include "system/FileNames.h"
#include "support/Workbench.h"

#include <QDir>

TEST(FileNames, AreResolvedAsOnWindows)
{
    const Workbench bench;
    QDir().mkpath(bench.path("Home/www"));
    for (const char* name : {"Home/UwAmp.exe", "Home/twin", "Home/TWIN"})
        bench.writeFile(name, "");

    const std::pair<const char*, const char*> cases[] = {
        {"home/uwamp.EXE", "Home/UwAmp.exe"}, {"Home\\www\\..\\uwamp.exe", "Home/UwAmp.exe"},
        {"Home/UwAmp.exe/../", "Home"},       {"home/twin", "Home/twin"},
        {"home/TWIN", "Home/TWIN"},           {"home/New/uwamp.exe", "Home/New/uwamp.exe"},
    };
    for (const auto& [path, resolved] : cases)
        EXPECT_EQ(resolvePath(bench.path(path)), bench.path(resolved));
    EXPECT_TRUE(pathExists("/"));
    EXPECT_FALSE(pathExists(""));
}

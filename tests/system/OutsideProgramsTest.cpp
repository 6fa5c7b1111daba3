#include "system/OutsidePrograms.h"
#include "support/Assertions.h"
#include "support/FakePrograms.h"

#include <QDir>

namespace {

const QStringList awkward{"two words", "$(touch x); `id` | *", "", "é\"'"};

TEST(OutsidePrograms, ThePlaceNearTheApplicationWinsOverThePath)
{
    const FakePrograms fakes;
    const QDir root(fakes.directory.path());
    const QString application = root.filePath("bin");
    ASSERT_TRUE(root.mkdir("bin") && root.mkdir("curl"));
    EXPECT_EQ(findProgram(OutsideProgram::ShapeViewer, application), "");

    for (const char* place : {"spatialite-gui", "bin/spatialite_gui", "bin/spatialite_gui.exe"}) {
        fakes.add(place);
        EXPECT_EQ(findProgram(OutsideProgram::SpatialiteGui, application), root.filePath(place));
    }
    fakes.add("curl/curl");
    EXPECT_EQ(findProgram(OutsideProgram::Curl, application), root.filePath("curl/curl"));
}

TEST(OutsidePrograms, ArgumentsArriveUntouched)
{
    const FakePrograms fakes;
    EXPECT_FALSE(startDetached(OutsideProgram::ShapeViewer, awkward));
    fakes.add("ShpView");
    ASSERT_TRUE(startDetached(OutsideProgram::ShapeViewer, awkward));
    EXPECT_EQ(fakes.takeArguments("ShpView"), awkward);

    fakes.add("unzip", "cat; pwd");
    const ProgramEnd end = runToEnd(OutsideProgram::Unzip, awkward, "/");
    EXPECT_TRUE(end.succeeded());
    EXPECT_EQ(end.output, "/\n");
    EXPECT_EQ(fakes.takeArguments("unzip"), awkward);
}

TEST(OutsidePrograms, NoBadEndPassesForSuccess)
{
    const FakePrograms fakes;
    EXPECT_FALSE(runToEnd(OutsideProgram::TaskList, {}).started);

    fakes.add("tasklist", "exit 3");
    EXPECT_EQ(runToEnd(OutsideProgram::TaskList, {}).exitCode, 3);
    EXPECT_FALSE(runToEnd(OutsideProgram::TaskList, {}, fakes.directory.filePath("missing")).started);

    for (const char* commands : {"kill -9 $$", "exec sleep 600"}) {
        fakes.add("tasklist", commands);
        const ProgramEnd end = runToEnd(OutsideProgram::TaskList, {}, {}, {.millisecondsToFinish = 100});
        EXPECT_TRUE(end.started) << commands;
        EXPECT_LT(end.exitCode, 0) << commands;
    }
}

TEST(OutsidePrograms, TheDesktopGetsAddressesAndWholeFileNames)
{
    const FakePrograms fakes;
    EXPECT_FALSE(openWebAddress(""));
    EXPECT_FALSE(openWithDesktop(""));
    EXPECT_TRUE(openWebAddress("https://localhost/wkt.html?a=1"));
    EXPECT_TRUE(openWithDesktop("/maps/a #1?.html"));
    ASSERT_EQ(fakes.opened.size(), 2);
    EXPECT_EQ(fakes.opened[0].toString(), "https://localhost/wkt.html?a=1");
    EXPECT_EQ(fakes.opened[1].toLocalFile(), "/maps/a #1?.html");
}

} // namespace

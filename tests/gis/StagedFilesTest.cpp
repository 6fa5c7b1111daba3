#include "gis/files/StagedFiles.h"

#include "support/Workbench.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(StagedFiles, PutsAllInPlaceOrNone)
{
    Workbench bench;
    bench.writeFile("a.shp", "old shp");
    bench.writeFile("a.prj", "old prj");
    const QString shp = bench.path("a.shp");
    const QString prj = bench.path("a.prj");
    const QString shx = bench.path("a.shx");
    const auto stage = [&](const StagedFiles& staged, const QString& target) {
        QFile file(staged.path(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
    };
    bool isOld = true;
    GlobalParameters run;
    run.runningState = RunningState::Running;
    {
        // A target outside the folder cannot take its new form, so the other keeps its old one.
        const StagedFiles staged(shp);
        ASSERT_EQ(staged.problem(), "");
        const QString elsewhere = bench.path("missing/a.dbf");
        stage(staged, shp);
        stage(staged, elsewhere);
        EXPECT_EQ(staged.replace({shp, prj, elsewhere}, isOld, run), elsewhere);
        EXPECT_FALSE(isOld);
        EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.prj"), "old shpold prj");
    }
    {
        const StagedFiles staged(shp);
        stage(staged, shp);
        stage(staged, shx);
        // A stop leaves the old files.
        run.stop();
        EXPECT_EQ(staged.replace({shp, prj, shx}, isOld, run), "");
        EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.prj"), "old shpold prj");
        run.runningState = RunningState::Running;
        EXPECT_EQ(staged.replace({shp, prj, shx}, isOld, run), "");
    }
    EXPECT_EQ(QDir(bench.path("")).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.shp", "a.shx"}));
    EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.shx"), "newnew");
}

TEST(StagedFiles, TheRoomOfAFileIsTriedOnlyInAFile)
{
    Workbench bench;
    bench.writeFile("a.shp", "old");
    EXPECT_EQ(whyFileCannotGrow(bench.path("a.shp")), "");
    EXPECT_EQ(bench.readFile("a.shp"), "old");

    // What reads a pipe would take the trial's bytes for the page.
    const QByteArray pipe = bench.path("page.html").toLocal8Bit();
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    const int reader = open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(whyFileCannotGrow(bench.path("page.html")), "");
    char byte = 0;
    EXPECT_EQ(read(reader, &byte, 1), 0);
    close(reader);
}

} // namespace

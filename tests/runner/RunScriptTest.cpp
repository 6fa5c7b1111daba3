#include "support/FakePrograms.h"
#include "support/Programs.h"
#include "support/Workbench.h"

#include <QFile>

namespace {

/// A copy of run.sh in a tree of its own, whose build and host are shell scripts.
struct RunScript : testing::Test {
    RunScript()
    {
        QFile::copy(RUN_SCRIPT, bench.path("run.sh"));
        bench.writeFile("scripts/install-packages.sh", "");
        bench.writeFile("build/build.ninja", "");
        // Echoes its arguments, so that "host: list" shows both that the host was started and that
        // run.sh handed it "list".
        bench.writeFile("build/bin/quorvela-host", "printf 'host:'; printf ' %s' \"$@\"; echo\n");
        for (const char* script : {"run.sh", "scripts/install-packages.sh", "build/bin/quorvela-host"})
            QFile(bench.path(script)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    ProgramResult run(const QString& buildCommands)
    {
        programs.add("cmake", buildCommands);
        return runProgram(bench.path("run.sh"), {"list"});
    }

    Workbench bench;
    FakePrograms programs;
};

} // namespace

TEST_F(RunScript, BuildsWithoutAWordUnlessTheBuildFails)
{
    // The build writes to both streams, so neither may leak when it succeeds.
    const ProgramResult quiet = run("echo 'ninja: no work to do.'; echo 'a note' >&2");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "host: list\n");
    EXPECT_EQ(quiet.err, "");

    const ProgramResult failed = run("echo 'FAILED: host.o'; echo 'error: x' >&2; exit 1");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    // The build's standard output must come out here too, ahead of its error line.
    EXPECT_EQ(failed.err, "FAILED: host.o\nerror: x\n");
}

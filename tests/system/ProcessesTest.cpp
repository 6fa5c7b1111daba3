#include "system/Processes.h"
#include "support/Answers.h"
#include "support/FakePrograms.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {

/// No process but this test's has such a name.
QString uniqueName()
{
    return QString::number(QRandomGenerator::system()->generate64() | 1ULL << 63, 36).right(9);
}

TEST(Processes, AreFoundAndEndedByTheirExactNameWithTheirChildren)
{
    for (const QString& name : {uniqueName() + ".exe", uniqueName() + " (a long name).exe"}) {
        const QString child = uniqueName();
        const QString lookalike = name + '2';
        const FakePrograms fakes;
        fakes.add(name, child);
        fakes.add(child, "sleep 100");
        fakes.add(lookalike, "read line");

        QProcess bystander, process;
        bystander.start(lookalike, QStringList());
        fakes.takeArguments(lookalike);
        EXPECT_FALSE(isProcessRunning(name));
        process.start(name, QStringList());
        fakes.takeArguments(child);
        EXPECT_TRUE(isProcessRunning(name) && isProcessRunning(child));

        endProcesses(name);
        EXPECT_TRUE(eventually([&] { return !isProcessRunning(name) && !isProcessRunning(child); }));
        EXPECT_TRUE(isProcessRunning(lookalike));
        bystander.closeWriteChannel();
        bystander.waitForFinished();
        process.waitForFinished();
    }
}

TEST(Processes, TheSystemsOwnToolsAreAskedWhereTheyExist)
{
    const FakePrograms fakes;
    const QString name = uniqueName();
    fakes.add("tasklist", "echo INFO: No tasks are running which match " + name);
    EXPECT_FALSE(isProcessRunning(name));
    fakes.add("tasklist", "echo '\"" + name + "\",\"42\"'");
    EXPECT_TRUE(isProcessRunning(name));
    EXPECT_EQ(fakes.takeArguments("tasklist").join('|'), "/NH|/FO|CSV|/FI|IMAGENAME eq " + name);

    fakes.add("taskkill");
    endProcesses(name);
    EXPECT_EQ(fakes.takeArguments("taskkill"), QStringList({"/F", "/IM", name, "/T"}));
}

} // namespace

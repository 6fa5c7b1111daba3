/*
 * Runs the example graphs through the host program and checks its exit code and what it prints.
 */
#include "support/Assertions.h"
#include "support/Programs.h"
#include "support/Workbench.h"

#include <QFile>

TEST(OleDBExamples, ReadWithoutAServer)
{
    const std::pair<QString, QString> cases[] = {{"oledb-read.xml", "\"Antwerp\",\"530000\",204.3"},
                                                 {"sas-read.xml", "\"Málaga\",470.2"}};
    for (const auto& [graph, row] : cases) {
        const ProgramResult result = runHost({"run", EXAMPLES "/" + graph, "--print", "1"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.out, Has(row));
    }
}

TEST(OleDBExamples, WriteTellsWhichRowTheDatabaseRefused)
{
    // The bench only lends its directory for the database file, and has to outlive both runs.
    Workbench bench;
    const QStringList arguments{"run",     EXAMPLES "/oledb-write.xml",
                                "--print", "3",
                                "--set",   "database=" + bench.path("stock.sqlite")};
    // Twice: the table is dropped and made anew.
    for (int run = 0; run < 2; ++run) {
        // The third row repeats the code A, so it alone is marked ERROR, and the program still
        // exits with 0. In the second run Anvil and Bell would clash with the rows of the first if
        // the table were kept.
        const ProgramResult result = runHost(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "\"code\",\"name\",\"status\"\n\"A\",\"Anvil\",\"OK\"\n\"B\",\"Bell\",\"OK\"\n"
                              "\"A\",\"Axe\",\"ERROR\"\n");
        EXPECT_THAT(result.err, Has("UNIQUE constraint failed: article.code"));
    }
    EXPECT_TRUE(QFile::exists(bench.path("stock.sqlite")));
}

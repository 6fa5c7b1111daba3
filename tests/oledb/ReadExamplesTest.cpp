/*
 * Runs the two reading examples through the host program and looks for a known row in what each
 * prints, with its error output shown on failure.
 */
#include "support/Assertions.h"
#include "support/Programs.h"

TEST(OleDBReadExamples, RunWithoutAServer)
{
    const std::pair<QString, QString> cases[] = {{"oledb-read.xml", "\"Antwerp\",\"530000\",204.3"},
                                                 {"sas-read.xml", "\"Málaga\",470.2"}};
    for (const auto& [graph, row] : cases) {
        const ProgramResult result = runHost({"run", EXAMPLES "/" + graph, "--print", "1"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.out, Has(row));
    }
}

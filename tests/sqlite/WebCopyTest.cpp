/*
 * Presses the download button of a writeSQLite panel and checks that result.db, the file that the
 * expanded fileName leads to, is copied to the path given as the answer, while the saved XML still
 * holds the unexpanded variable.
 */
#include "support/PanelDriver.h"

TEST(WriteSQLitePanel, DownloadHandsOnACopyOfTheExpandedDestinationFile)
{
    Workbench bench;
    bench.parameters.variables["out"] = "result";
    bench.writeFile("result.db", "rows");
    PanelDriver panel(bench, "<writeSQLite fileName='${out}.db'/>");
    EXPECT_FALSE(panel.isVisible("pbDownload2")) << "this host has no web browser";
    // Shown as a web host would show it, to press it.
    panel.find("wWeb").setVisible(true);
    EXPECT_EQ(panel.shown("pbDownload2"), " Download Destination File ");

    panel.answers.file(bench.path("copy.db"));
    panel.click("pbDownload2");
    EXPECT_EQ(bench.readFile("copy.db"), "rows");
    EXPECT_EQ(panel.notified(), "");
    EXPECT_THAT(panel.saved(), Has("fileName='${out}.db'"));
}

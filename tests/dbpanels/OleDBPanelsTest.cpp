#include "oledb/ActionOleDB.h"
#include "support/PanelDriver.h"

#include <QPlainTextEdit>

namespace {

QString connectionOf(PanelDriver& panel)
{
    panel.saved();
    return dynamic_cast<ActionOleDB&>(panel.action).connection;
}

PanelDriver openWith(Workbench& bench, const QString& connection)
{
    auto& action = bench.add<ActionOleDB>("<readOleDB/>");
    action.connection = connection;
    return PanelDriver(bench, action);
}

} // namespace

TEST(ReadOleDBPanel, ShowsPasswordsMaskedAndKeepsThem)
{
    const std::pair<QString, QString> cases[] = {
        {"Provider=MSDASQL;Password=secret;User ID=me", "Provider=MSDASQL;Password=********;User ID=me"},
        {"Provider=MSDASQL;password = 'it''s;here' ;Pwd={a}}b}",
         "Provider=MSDASQL;password = ******** ;Pwd=********"},
        {R"(Provider=MSDASQL;Extended Properties="Database=x;PWD={s;t}";Jet OLEDB:Database Password=k)",
         R"(Provider=MSDASQL;Extended Properties="Database=x;PWD=********";Jet OLEDB:Database Password=********)"},
        {"Provider=MSDASQL;Password=${PW};Password=;Driver={SQLite3}",
         "Provider=MSDASQL;Password=${PW};Password=;Driver={SQLite3}"},
    };
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored.toStdString());
        Workbench bench;
        PanelDriver panel = openWith(bench, stored);
        EXPECT_EQ(panel.shown("pteConnectionString"), shown);
        EXPECT_EQ(connectionOf(panel), stored);
        EXPECT_EQ(panel.notified(), "");
    }
}

TEST(ReadOleDBPanel, EditingAroundAMaskKeepsItsPassword)
{
    Workbench bench;
    PanelDriver panel = openWith(bench, "Provider=MSDASQL;Pwd=one;User ID=me;Password=two");
    auto& box = panel.find<QPlainTextEdit>("pteConnectionString");
    box.moveCursor(QTextCursor::End);
    box.insertPlainText(";Timeout=5");
    EXPECT_EQ(connectionOf(panel), "Provider=MSDASQL;Pwd=one;User ID=me;Password=two;Timeout=5");
    EXPECT_EQ(panel.notified(), "P");

    // Removing the first password leaves the second with its own.
    box.setPlainText("Provider=MSDASQL;Password=********");
    EXPECT_EQ(connectionOf(panel), "Provider=MSDASQL;Password=two");

    panel.type("pteConnectionString", "Provider=MSDASQL;Password=new");
    EXPECT_EQ(connectionOf(panel), "Provider=MSDASQL;Password=new");
    EXPECT_EQ(panel.notified(), "P");
}

TEST(ReadOleDBPanel, DataLinksStoresThePasswordAndShowsItMasked)
{
    Workbench bench;
    PanelDriver panel = openWith(bench, "Provider=MSDASQL;Password=old");
    panel.answers.next([&](const WidgetDriver& dialog) {
        dialog.choose("cbProvider", 0);
        dialog.choose("cbDriver", "SQLite3");
        dialog.type("leSettings", "Database=" + bench.path("a.db"));
        dialog.type("lePassword", "s3cret");
        dialog.press();
    });
    panel.click("pbWizard");
    const QString chosen = connectionOf(panel);
    EXPECT_THAT(chosen, Has(R"(Password="s3cret")"));
    EXPECT_EQ(panel.shown("pteConnectionString"), QString(chosen).replace(R"("s3cret")", "********"));
    EXPECT_EQ(panel.notified(), "P");
    EXPECT_THAT(bench.logged.all(), testing::Not(Has("s3cret")));
}

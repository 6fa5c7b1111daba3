/*
 * Drives the dialog that composes an OLE DB connection string and checks the string, the messages
 * and the log. prompt() registers the answer before it opens the dialog, because the call returns
 * only when the dialog is done.
 */
#include "connections/OleDBConnection.h"
#include "support/Answers.h"
#include "support/Databases.h"

namespace {

class DataLinks : public testing::Test {
protected:
    QString prompt(Answers::Answer answer)
    {
        answers.next(std::move(answer));
        return promptOleDBConnectionString("ReadOleDB");
    }

    Workbench bench;
    Answers answers;
};

TEST_F(DataLinks, ComposesAStringThatConnects)
{
    TestDatabase db(Engine::PostgreSQL);
    // The first entry and the user are taken out, as the dialog has fields of its own for driver
    // and user.
    const QString settings = db.connectionString().section(';', 1).remove("Uid=tester;");
    const QString text = prompt([&](const WidgetDriver& dialog) {
        dialog.choose("cbDriver", "PostgreSQL Unicode");
        dialog.type("leSettings", settings);
        dialog.type("leUser", "tester");
        // The semicolon and the quote have a meaning in connection strings. The value is therefore
        // put in quotes and its own quote is doubled: a;"b becomes "a;""b".
        dialog.type("lePassword", "a;\"b");
        dialog.screenshots("DataLinks");
        dialog.press();
    });
    EXPECT_EQ(text, R"(Provider=MSDASQL;Driver="PostgreSQL Unicode";Extended Properties=")" + settings +
                        R"(";User ID="tester";Password="a;""b")");
}

TEST_F(DataLinks, TakesADirectoryAsItStands)
{
    // The semicolon in the name must come through without quotes around the path.
    const QTemporaryDir directory(QDir::tempPath() + "/a;b.XXXXXX");
    const QString text = prompt([&](const WidgetDriver& dialog) {
        dialog.choose("cbProvider", 1);
        dialog.type("leDirectory", directory.path());
        dialog.screenshots("DataLinks-SAS");
        dialog.click("pbTest");
        dialog.press();
    });
    EXPECT_EQ(text, sasConnectionPrefix + directory.path());
    EXPECT_THAT(answers.takeMessages(), Has("The connection works."));
}

TEST_F(DataLinks, AFailureOrCancelGivesNothingAndIsLogged)
{
    // Pressing the button after the failed test still gives an empty string.
    const QString text = prompt([](const WidgetDriver& dialog) {
        dialog.click("rbDataSource");
        dialog.type("cbDataSource", "nowhere");
        dialog.click("pbTest");
        dialog.press();
    });
    EXPECT_EQ(text, "");
    EXPECT_THAT(answers.takeMessages(), Has("Data source name not found"));
    EXPECT_THAT(bench.logged.at(LogWarning).join('\n'), Has("Data source name not found"));

    EXPECT_EQ(prompt([](const WidgetDriver& dialog) { dialog.press("Cancel"); }), "");
    EXPECT_THAT(bench.logged.at(LogWarning).join('\n'), Has("cancelled"));
}

} // namespace

/*
 * Checks how the Lantiro installation is looked up: the WAMP home leads to conf, the AliasMatch
 * line there to the directory, and the ini file to the data directory. A failed step returns a
 * text with a numbered ERROR instead of a path.
 */
#include "FakeLantiro.h"

#include "sqlite/lantiro/Installation.h"

namespace {

class LantiroInstallation : public testing::Test, public FakeLantiro {};

TEST_F(LantiroInstallation, TheHomeNeedsTheManagerInAnyLetterCase)
{
    ASSERT_TRUE(QFile::rename(home + "/UwAmp.exe", home + "/UWAMP.EXE"));
    EXPECT_EQ(getWampHome(), home);
    EXPECT_EQ(getLantiroDataDir(), dataDir);
    QFile::remove(home + "/UWAMP.EXE");
    for (const QString& answer : {getWampHome(), getLantiroDir(), getLantiroDataDir()})
        EXPECT_EQ(answer, "ERROR (1): WAMP home directory is not properly set.");
}

TEST_F(LantiroInstallation, TheDirectoryComesFromTheAliasLine)
{
    const QByteArray alias = "AliasMatch \"^/lantiro/(.*)$\"   ";
    // The path is the next quoted text on the alias line: a line end before its opening quote
    // gives error 4, one before its closing quote error 5. The directive's letter case matters,
    // hence error 3.
    const std::pair<QByteArray, QString> cases[] = {
        {aliasLine("C:\\wé\\lantiro\\"), "C:/wé/lantiro/"},
        {alias + "\"short\"\n", ""},
        {"aliasmatch \"^/lantiro/", "ERROR (3): Lantiro AliasMatch not found in file '" + conf + "'"},
        {alias + "\r\"/a/\"", "ERROR (4): Lantiro path not found (1)"},
        {"AliasMatch \"^/lantiro/", "ERROR (4): Lantiro path not found (1)"},
        {alias + "\"/a/\n\"", "ERROR (5): Lantiro path not found (2)"},
    };
    for (const auto& [text, answer] : cases) {
        write(conf, text);
        EXPECT_EQ(getLantiroDir(), answer);
    }
    QFile::remove(conf);
    EXPECT_EQ(getLantiroDataDir(), "ERROR (2): File '" + conf + "' does not exists");
}

TEST_F(LantiroInstallation, TheDataDirectoryComesFromTheIniFile)
{
    // The first line that starts with datadir wins, and its quotes are kept. Commented and
    // indented lines do not count, so the third case falls back to dataDir.
    const std::pair<QByteArray, QString> cases[] = {
        {"datadir\tD:\\données", "D:/données"},
        {"a 1\r\ndatadir= \"/x\"  \r\ndatadir /y\n", "\"/x\""},
        {"#datadir /x\n datadir /y\n", dataDir},
    };
    for (const auto& [text, answer] : cases) {
        write(ini, text);
        EXPECT_EQ(getLantiroDataDir(), answer);
    }
    // The ini file still holds the third case, so the fallback directory is the one missed here.
    QDir().rmdir(dataDir);
    EXPECT_EQ(getLantiroDataDir(), "ERROR (7): invalid 'datadir' parameter in File '" + ini + "'");
    QFile::remove(ini);
    EXPECT_EQ(getLantiroDataDir(), "ERROR (6): File '" + ini + "' does not exists");
}

TEST_F(LantiroInstallation, OnlyTheDataDirLineIsRewritten)
{
    // A live line is replaced before a commented one; with neither, the new line goes first. Other
    // bytes survive, even \xff, which is not valid UTF-8.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"(no file)", "datadir\t\t/é\n"},
        {"a \xff\n", "datadir\t\t/é\na \xff\n"},
        {"a\n#datadir x\nb", "a\ndatadir\t\t/é\nb"},
        {"#datadir x\ndatadir /a/much/longer/path", "#datadir x\ndatadir\t\t/é\n"},
        {"datadir x\r\nb\r\n", "datadir\t\t/é\n\nb\r\n"},
    };
    for (const auto& [before, after] : cases) {
        QFile::remove(ini);
        // read() gives "(no file)" for a missing file, so the first case leaves it to the setter
        // to create one.
        if (before != read(ini))
            write(ini, before);
        EXPECT_EQ(setLantiroDataDirInIni(ini, "/é"), "");
        EXPECT_EQ(read(ini), after);
    }
}

} // namespace

/*
 * Drives the settings panels of readSQLite, writeSQLite and ExportToLantiro by widget name and
 * checks the XML that they save. Single widgets are covered by tables of rows handed to
 * checkPanels. Behaviour that takes several steps has tests that keep one PanelDriver, click,
 * choose or type, and then compare shown(), saved() and notified(). Answers to dialogs are queued
 * before the click that opens them. FakeLantiro supplies the installation, and forgetHome() takes
 * it away, so it is called after the steps that need one.
 */
#include "FakeLantiro.h"

#include "support/PanelDriver.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

using testing::Not;

class SqlitePanels : public testing::Test, public Workbench, public FakeLantiro {};

QString element(const QString& type, const QString& attributes = {})
{
    return '<' + type + ' ' + attributes + "/>";
}

TEST_F(SqlitePanels, EachWidgetOfTheReaderEditsItsAttribute)
{
    const auto with = [](const char* attributes) { return element("readSQLite", attributes); };
    const QString plain = with(""), script = with("mode='1'"), pin = with("mode='2'"),
                  key = with("castModeInt='2'");
    // A row holds the starting XML, the widget, what it shows at first, the input, the text
    // expected in the saved XML and the expected notification. An input such as "#3" picks a combo
    // box entry by index, and a leading "!" means that the attribute must be absent. The value 7
    // of castFromInt2 shows as rb5, and clicking that button drops the attribute.
    checkPanels({
        {key, "rb1", "off", "click", "castFromInt1='1'", "P"},
        {key, "rb6", "off", "click", "castFromInt2='0'", "P"},
        {key, "rb7", "off", "click", "castFromInt3='1'", "P"},
        {key, "rb11", "off", "click", "castFromInt4='2'", "P"},
        {with("castModeInt='2' castFromInt2='7'"), "rb5", "on", "click", "!castFromInt2", "P"},
        {plain, "cmbMode", "Direct, Static SQL Query:", "#3", "mode='3'", "IP"},
        {plain, "cbAllowNullOutput", "on", "click", "allowNullOutput='0'", "P"},
        {plain, "pteQuery", "", "select 1", "<sql>\nselect 1\n", "P"},
        {script, "pteJava", "", "f", "<javascript>\nf\n", "P"},
        {script, "sbMaxRun", "1", "0", "nMaxRunJS='0'", "P"},
        {pin, "pbSQLColumn", "", "b", "colSQL='b'", "P"},
        {pin, "cbProcessFirstRow", "off", "click", "firstRowOnly='1'", "P"},
        {plain, "cmbOpenMode", "Read only", "Read Only - Create if not exists", "openMode='3'", "P"},
        {plain, "cbAllowError", "off", "click", "allowError='1'", "P"},
        {plain, "sbTimeOut", "10000", "5", "timeOut='5'", "D"},
        {plain, "sbMaxNColumn", "2000", "3000", "maxNColumn='3000'", "D"},
        {plain, "sbMemMax", "200", "300", "memMax='300'", "D"},
        {with("openMode='3' lockingMode='1'"), "cmbLockMode", "Write-Ahead Logging (JOURNAL_MODE=WAL)", "#2",
         "lockingMode='2'", "D"},
        {plain, "cbVerbose", "on", "click", "verbose='0'", "D"},
        {plain, "cmbGeometry", "Do not Extract", "Extract in Base64", "blobMode='2'", "P"},
        {plain, "cbModSpatialite", "off", "click", "spatialite='1'", "D"}, // the library is enough
        {with("floatToString='%e'"), "cbFloatToString", "%g", "%f", "floatToString='%f'", "P"},
        {plain, "cmbFromInt", "Double", "Key", "castModeInt='2'", "P"},
        {plain, "cmbFromReal", "Double", "String", "castModeReal='0'", "P"},
        {plain, "rbDoubleTo0", "off", "click", "castToReal1='2'", "P"},
        {plain, "rbDoubleToNaN2", "off", "click", "castToReal2='1'", "P"},
    });
}

TEST_F(SqlitePanels, EachWidgetOfTheWriterEditsItsAttributeInBothActions)
{
    // The export has the writer's widgets too, with the same initial values and attributes, so one
    // table serves both. A change to a default of one action alone breaks the rows for the other.
    for (const char* type : {"writeSQLite", "ExportToLantiro"}) {
        const QString xml = element(type);
        checkPanels({
            {xml, "leFileName", "", "a.db", "fileName='a.db'", "D"},
            {xml, "cmbDatabaseMode", "Always Create a new Database (possibily deleting an old one)", "#1",
             "dataBaseMode='1'", "D"},
            {xml, "leTable", "Table1", "t", "table='t'", "D"},
            {xml, "cmbTableMode", "Drop table and Create new \"normal\" Table", "#5", "tableMode='5'", "D"},
            {xml, "cmbOperation", "Insert", "Insert or replace", "operation='3'", "D"},
            {xml, "pbPrimaryKeys", "", "a", "<keyCols><item>a</item>", "D"},
            {xml, "rbProcessSelectedColumns", "off", "click", "writeAll='0'", "D"},
            {xml, "pbColumnSelectionList", "", "b,c", "<updateCols><item>b</item><item>c</item>", "D"},
            {xml, "rbWriteSelectedRows", "off", "click", "writeAllRows='0'", "D"},
            {xml, "pbTestVar", "", "c", "testCol='c'", "D"},
            {xml, "leEqualValue", "", "BE", "testValue='BE'", "D"},
            {xml, "cbCreateDir", "off", "click", "createDir='1'", "D"},
            {xml, "cmbLockMode", "normal" + QString(24, ' ') + "(JOURNAL_MODE=DELETE)", "#1",
             "lockingMode='1'", "D"},
            {xml, "sbCommitInterval", "100000", "7", "commitInterval='7'", "D"},
            {xml, "sbMemMax", "200", "300", "memMax='300'", "D"},
            {xml, "sbTimeOut", "10000", "0", "timeOut='0'", "D"},
        });
    }
}

TEST_F(SqlitePanels, EachWidgetOfTheExportEditsItsAttribute)
{
    const auto with = [](const char* attributes) { return element("ExportToLantiro", attributes); };
    const QString xml = with(""), raw = "{{rawValue}}";
    // Some rows start with an attribute that puts the widget in use: leKName needs autoName='0'
    // and leKINI needs userDefinedLantiro='1', because what is typed there otherwise is not
    // stored. cbNotASyncAcceleration is the inverse of its attribute: it starts on, and clearing
    // it stores asyncAcceleration='1'. Emptying the date columns removes the attribute instead of
    // storing an empty one.
    checkPanels({
        {xml, "cbPublish", "on", "click", "publish='0'", "D"},
        {xml, "cbCacheEnabled", "on", "click", "cacheEnabled='0'", "D"},
        {xml, "cbDeleteCache", "on", "click", "deleteCache='0'", "D"},
        {xml, "rbManualName", "off", "click", "autoName='0'", "D"},
        {with("autoName='0' kName='old'"), "leKName", "old", "new", "kName='new'", "D"},
        {with("dateColumns='a,,b'"), "pbDateColumns", "a,,b", "", "!dateColumns", "D"},
        {xml, "pbGeoColumns", "", "a,c", "geoColumns='a,c'", "D"},
        {xml, "pbURLColumns", "", "b", "urlColumns='b'", "D"},
        {xml, "pbImageColumns", "", "c", "imageColumns='c'", "D"},
        {xml, "cbAcceleration1", "on", "click", "acceleration1='0'", "D"},
        {xml, "cbAcceleration2", "off", "click", "acceleration2='1'", "D"},
        {xml, "cbSkipGeoStrings", "on", "click", "skipGeoStrings='0'", "D"},
        {xml, "sbMinGeoLength", "1", "7", "minGeoLength='7'", "D"},
        {xml, "leURLLink", raw, "x", "urlTemplate='x'", "D"},
        {xml, "leURLLabel", raw, "x", "urlTemplateLabel='x'", "D"},
        {xml, "leImageLink", raw, "x", "imageTemplate='x'", "D"},
        {xml, "leImageLabel", raw, "x", "imageTemplateLabel='x'", "D"},
        {xml, "cbNotASyncAcceleration", "on", "click", "asyncAcceleration='1'", "D"},
        {xml, "rbUserLan", "off", "click", "userDefinedLantiro='1'", "D"},
        {with("userDefinedLantiro='1' lantiroINI='a'"), "leKINI", "a", "b", "lantiroINI='b'", "D"},
    });
    // cbAllow is tried without a WAMP home. This comes last because the rows above are meant to
    // run with the installation in place.
    forgetHome();
    checkPanels({{xml, "cbAllow", "off", "click", "allowCustomDir='1'", "D"}});
}

TEST_F(SqlitePanels, ANumberBeyondItsBoxIsStoredAsItIsShown)
{
    for (const char* type : {"readSQLite", "writeSQLite"}) {
        // The box cannot show 100 and moves it to its nearest bound, 200. That is also the
        // default, so the saved XML has no memMax at all, and the change is notified although no
        // widget was touched.
        PanelDriver panel(*this, element(type, "memMax='100'"));
        EXPECT_THAT(savedXml(panel.action), Has("memMax='100'"));
        EXPECT_THAT(panel.saved(), Not(Has("memMax")));
        EXPECT_EQ(panel.notified(), "D");
    }
}

TEST_F(SqlitePanels, TheReadersModeDecidesItsPageAndItsPin)
{
    PanelDriver panel(*this, "<readSQLite><sql>select 7</sql></readSQLite>");
    EXPECT_FALSE(panel.isEnabled("cmbLockMode") || panel.isVisible("groupBoxInt"));
    // The entry at index 3 takes its query from a column of the input, so the action gains a pin.
    // The null output box is then disabled and shown off, but its own state is remembered: it is
    // on again after the next change of mode.
    panel.choose("cmbMode", 3);
    panel.screenshots("readSQLite-pin");
    EXPECT_EQ(panel.action.nInputPins, 1);
    EXPECT_FALSE(panel.isEnabled("cbAllowNullOutput"));
    EXPECT_EQ(panel.shown("cbAllowNullOutput"), "off");

    // Switching from the static query to the script turns the query into a script that returns it:
    // select 7 becomes return "select 7";. The test button then runs that script with i=0 and logs
    // the text it returned.
    panel.choose("cmbMode", 1);
    panel.screenshots("readSQLite-script");
    EXPECT_EQ(panel.action.nInputPins, 0);
    EXPECT_EQ(panel.shown("cbAllowNullOutput"), "on");
    panel.click("pbTest");
    EXPECT_THAT(logged.warnings(), Has("(with i=0):\nselect 7\n"));
    EXPECT_THAT(panel.saved(), Has("return \"select 7\";"));
}

TEST_F(SqlitePanels, TheReadersChoicesShowOnlyWhatApplies)
{
    PanelDriver panel(*this, element("readSQLite"));
    panel.window.resize(760, 1000);
    // Gives one digit each for the Double, Int and Real boxes, 1 when visible, and then E when
    // both the locking label and its combo box are enabled. "011E" means Int and Real visible,
    // with locking enabled.
    const auto shown = [&] {
        QString flags;
        for (const char* name : {"groupBoxDouble", "groupBoxInt", "groupBoxReal"})
            flags += panel.isVisible(name) ? '1' : '0';
        return flags + (panel.isEnabled("labelLockingMode") && panel.isEnabled("cmbLockMode") ? "E" : "-");
    };
    // The choices add up on one panel, so each expected text depends on the rows before it and
    // their order matters. For example, cmbFromInt 2 swaps the Double box for the Int box,
    // cmbFromReal 0 then hides the Real box, and cmbFromInt 0 leaves none. Open mode 0 changes
    // only the locking flag.
    const std::tuple<const char*, int, const char*> choices[] = {
        {"cmbOpenMode", 1, "101E"}, {"cmbOpenMode", 2, "101E"}, {"cmbOpenMode", 3, "101E"},
        {"cmbFromInt", 2, "011E"},  {"cmbFromReal", 0, "010E"}, {"cmbFromInt", 0, "000E"},
        {"cmbOpenMode", 0, "000-"}, {"cmbFromReal", 1, "001-"}, {"cmbFromInt", 1, "101-"},
    };
    for (const auto& [combo, index, expected] : choices) {
        panel.choose(combo, index);
        EXPECT_EQ(shown(), expected) << combo << ' ' << index;
        if (panel.isVisible("groupBoxInt"))
            panel.screenshots("readSQLite-key");
    }
}

class DatabaseList : public SqlitePanels {
protected:
    // Clicks the middle of a cell. The event goes to the viewport because visualRect() gives
    // viewport coordinates. The assertion returns from press() alone, so the calling test goes on
    // after a failure.
    void press(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(panel.isVisible("tableView"));
        QTest::mouseClick(view.viewport(), button, {},
                          view.visualRect(view.model()->index(row, column)).center());
    }
    // Joins the rows as file=alias, from columns 0 and 1. Row 0 is the main database, which shows
    // <Click Here!> while it has no file.
    QString rows() const
    {
        QStringList texts;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            texts.append(view.model()->index(row, 0).data().toString() + '=' +
                         view.model()->index(row, 1).data().toString());
        return texts.join(' ');
    }

    // The panel must be declared before view: members are built in this order, and view refers to
    // a widget inside the panel.
    PanelDriver panel{*this, "<readSQLite><attach><db f='a' a='x'/><db f='b' a='y'/></attach></readSQLite>"};
    QTableView& view = panel.find<QTableView>("tableView");
};

TEST_F(DatabaseList, CellsChooseEditAndExploreFiles)
{
    programs.add("VexoSqliteExplorer");
    // Column 2 opens the row's file in the explorer. Row 0 is the main database, so row 1 is the
    // attached file a, and its relative name reaches the program as a full path.
    press(1, 2);
    EXPECT_EQ(programs.takeArguments("VexoSqliteExplorer"), QStringList{path("a")});
    panel.screenshots("readSQLite-list");

    // A right click on a file cell opens a line editor in place, where a left click opens the file
    // chooser. Qt's delegate commits on Return through a queued call, so the model has the new
    // text only after processEvents().
    const auto edit = [&](int row, const QString& typed) {
        press(row, 0, Qt::RightButton);
        auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(view.model()->index(row, 0)));
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    // Leaving the main file empty is no change, so nothing is notified; renaming b to c below is
    // one.
    edit(0, "");
    EXPECT_THAT(panel.saved(), Has("fileName=''"));
    EXPECT_EQ(panel.notified(), "");
    edit(2, "c");
    EXPECT_EQ(panel.notified(), "P");

    writeFile("m.sqlite", "");
    panel.answers.file(path("m.sqlite"));
    press(0, 0);
    // Both calls report success, but only row 1 takes the alias z: the first row stays main
    // whatever is set.
    for (const int row : {0, 1})
        EXPECT_TRUE(view.model()->setData(view.model()->index(row, 1), "z"));
    EXPECT_EQ(rows(), "m.sqlite=main a=z c=y");
}

TEST_F(DatabaseList, ButtonsAddMoveAndRemoveDatabases)
{
    writeFile("c.sqlite", "");
    panel.answers.file(path("c.sqlite"));
    panel.click("pbAddDB");
    // Makes the added database the current row; the buttons below act on it and follow it as it
    // moves.
    press(3, 1);
    // An attached file takes its alias along when it moves, but main stays on row 0. Moving
    // c.sqlite there therefore exchanges the files only: it becomes main, and the empty file gets
    // db3. Moving down again undoes this. Down on the last row and up on the first change nothing.
    const std::pair<const char*, const char*> moves[] = {
        {"pbDown", "<Click Here!>=main a=x b=y c.sqlite=db3"},
        {"pbUp", "<Click Here!>=main a=x c.sqlite=db3 b=y"},
        {"pbUp", "<Click Here!>=main c.sqlite=db3 a=x b=y"},
        {"pbUp", "c.sqlite=main =db3 a=x b=y"},
        {"pbUp", "c.sqlite=main =db3 a=x b=y"},
        {"pbDown", "<Click Here!>=main c.sqlite=db3 a=x b=y"},
        {"pbRemoveDB", "<Click Here!>=main a=x b=y"},
    };
    for (const auto& [button, expected] : moves) {
        panel.click(button);
        EXPECT_EQ(rows(), expected);
    }
    // Even with all rows selected, the main row survives the removal.
    view.selectAll();
    panel.click("pbRemoveDB");
    EXPECT_EQ(rows(), "<Click Here!>=main");
    EXPECT_EQ(panel.notified(), "D");
}

TEST_F(DatabaseList, AddedDatabasesTakeAnAliasThatNoRowHas)
{
    for (const char* file : {"c.sqlite", "d.sqlite", "e.sqlite"})
        writeFile(file, "");
    // Several files are answered as the file dialog writes them, each in double quotes with a
    // space between.
    const auto add = [&](const QStringList& files) {
        panel.answers.file('"' + files.join("\" \"") + '"');
        panel.click("pbAddDB");
    };
    add({path("c.sqlite"), path("d.sqlite")});
    EXPECT_EQ(rows(), "<Click Here!>=main a=x b=y c.sqlite=db3 d.sqlite=db4");
    press(1, 1);
    panel.click("pbRemoveDB");
    // Four rows are left, and db3 and db4 are in use. SQLite ignores letter case in schema names,
    // so DB5 takes db5 as well, and the next file must get db6.
    view.model()->setData(view.model()->index(1, 1), "DB5");
    add({path("e.sqlite")});
    EXPECT_EQ(rows(), "<Click Here!>=main b=DB5 c.sqlite=db3 d.sqlite=db4 e.sqlite=db6");
}

TEST_F(SqlitePanels, WhatTheExportOnlyShowsIsNeverStored)
{
    PanelDriver panel(*this, "<ExportToLantiro kName='mine' lantiroINI='my.ini' table='T'/>");
    // In the default setting the field shows the ini file that was found, while the attribute
    // my.ini is kept unseen.
    EXPECT_EQ(panel.shown("leKINI"), ini);
    panel.window.resize(869, 900);
    panel.screenshots("ExportToLantiro-whole");
    // The automatic name is the file's name in capitals without its last extension, then the table
    // in parentheses. A dot in a folder, as in C:/a.b/file, does not count as an extension, and
    // out.sqlite, with no folder before it, gives an empty name part.
    const std::pair<const char*, const char*> names[] = {
        {"C:\\data\\sales.q3.sqlite", "SALES.Q3(T)"}, {"out.sqlite", "(T)"}, {"C:/a.b/file", "FILE(T)"}};
    for (const auto& [file, name] : names) {
        panel.type("leFileName", file);
        EXPECT_EQ(panel.shown("leKName"), name);
    }
    // The manual choices bring back the stored name and ini file. Turning the cache off also shows
    // the delete box as off and disables the acceleration.
    for (const char* button : {"rbManualName", "rbUserLan", "cbCacheEnabled"})
        panel.click(button);
    EXPECT_EQ(panel.shown("leKName") + ' ' + panel.shown("leKINI"), "mine my.ini");
    EXPECT_EQ(panel.shown("cbDeleteCache"), "off");
    EXPECT_FALSE(panel.isEnabled("cbAcceleration1"));

    // Back in the automatic choices, the delete box recovers its tick, and what is typed into the
    // two fields must not replace the stored mine and my.ini.
    for (const char* button : {"rbAutoName", "rbDefaultLan", "cbCacheEnabled"})
        panel.click(button);
    panel.type("leKName", "x");
    panel.type("leKINI", "x");
    EXPECT_EQ(panel.shown("cbDeleteCache"), "on");
    EXPECT_THAT(panel.saved(), Has("lantiroINI='my.ini' kName='mine'"));

    // Unlike typed text, a file chosen with the button is stored even while the default
    // installation is selected.
    panel.answers.file(conf);
    panel.click("pbBrowseKINI");
    EXPECT_THAT(panel.saved(), Has("lantiroINI='" + conf));
}

TEST_F(SqlitePanels, AChosenFileIsStoredWithThePlaceholderOnlyByTheExport)
{
    const QString custom = "allowCustomDir='1' ";
    // Without allowCustomDir, the export keeps only the file's name and puts the placeholder
    // before it. With it, a file elsewhere is stored as the writer would store it, and one in the
    // data directory gets the placeholder, unless the field already holds a name without one, such
    // as a: then the full path is stored.
    const std::tuple<QString, QString, QString> cases[] = {
        {element("writeSQLite"), path("z.sqlite"), "z.sqlite"},
        {element("ExportToLantiro"), path("z.sqlite"), "<LantiroDataDir>/z.sqlite"},
        {element("ExportToLantiro", custom), path("z.sqlite"), "z.sqlite"},
        {element("ExportToLantiro", custom), dataDir + "/z.sqlite", "<LantiroDataDir>/z.sqlite"},
        {element("ExportToLantiro", custom + "fileName='a'"), dataDir + "/z.sqlite", dataDir + "/z.sqlite"},
    };
    for (const auto& [xml, chosen, stored] : cases) {
        PanelDriver panel(*this, xml);
        EXPECT_EQ(panel.isVisible("gbLantiro"), xml.contains("Lantiro"));
        panel.answers.file(chosen);
        panel.click("pbBrowse");
        EXPECT_EQ(panel.shown("leFileName"), stored) << xml;
    }
}

TEST_F(SqlitePanels, TheExplorerAndTheChooserNeedTheDataDirectory)
{
    programs.add("VexoSqliteExplorer");
    PanelDriver panel(*this, "<ExportToLantiro fileName='&lt;LantiroDataDir>/a b.db'/>");
    // The placeholder is expanded before the program starts, and the space in a b.db must not
    // split the name into two arguments.
    panel.click("pbOpenSQLiteExporer");
    EXPECT_EQ(programs.takeArguments("VexoSqliteExplorer"), QStringList{dataDir + "/a b.db"});

    // The lookup now fails with error 1. Both buttons report that, and the cancelled chooser
    // leaves the settings as they were.
    forgetHome();
    panel.click("pbOpenSQLiteExporer");
    EXPECT_THAT(panel.answers.takeMessages(),
                testing::AllOf(Has("setup: Please setup the"), Has("(Details:(1): WAMP")));
    panel.answers.cancel();
    panel.click("pbBrowse");
    EXPECT_THAT(panel.answers.takeMessages(), Has("Select Data Base File: Lantiro is not properly setup"));
    EXPECT_EQ(panel.notified(), "");
}

TEST_F(SqlitePanels, ADashboardColumnMayHoldNoComma)
{
    // The columns are stored as one text separated by commas, so 'b,c' would be read back as the
    // two columns b and c. The panel refuses it and keeps the earlier value a.
    PanelDriver panel(*this, add("<ExportToLantiro dateColumns='a'/>", {Table{{"a", "b,c"}, {{"1", "2"}}}}));
    panel.answers.columns({"b,c"});
    panel.click("pbDateColumns");
    EXPECT_THAT(panel.answers.takeMessages(),
                Has("Add Date Columns inside Lantiro: Error: The column 'b,c'"));
    EXPECT_THAT(panel.saved(), Has("dateColumns='a'"));
}

TEST_F(SqlitePanels, TheResetForgetsTheDatasetsStatisticsOrSaysWhyNot)
{
    PanelDriver panel(*this, "<ExportToLantiro fileName=\"&lt;LantiroDataDir>/it's.db\" table='T'/>");
    const auto reset = [&](const char* answer) {
        panel.answers.press(answer);
        panel.click("pbResetStats");
        return panel.answers.takeMessages();
    };
    // No statistics database exists yet, so the reset cannot open one. Once the next line has
    // opened it, the error changes to the missing table.
    EXPECT_THAT(reset("Yes"), testing::AllOf(Has("Error: "), Has("cannot open"), Not(Has("Success"))));
    SqliteFile file(statistics);
    EXPECT_THAT(reset("Yes"), testing::AllOf(Has("no such table: Queries"), Not(Has("Success"))));

    // The dataset of it's.db and table T is recorded as IT'S(t): file name in capitals, table in
    // small letters. The apostrophe checks that the name survives inside the SQL, and the second
    // row that other datasets are left alone.
    file.execute("CREATE TABLE Queries (tableid); INSERT INTO Queries VALUES ('IT''S(t)'), ('OTHER(t)')");
    reset("No");
    EXPECT_EQ(file.query("SELECT count(*) FROM Queries"), "2");
    EXPECT_THAT(reset("Yes"), Has("Success: Usage Statistics is Reset"));
    EXPECT_EQ(file.query("SELECT * FROM Queries"), "OTHER(t)");
}

} // namespace

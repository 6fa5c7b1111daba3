#include "connections/OleDBConnection.h"
#include "support/PanelDriver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTableView>

namespace {

void addLinks(Workbench& bench)
{
    for (ConnectionList* list : {&bench.parameters.odbcLinks, &bench.parameters.oleDBLinks})
        for (const char* name : {"one", "two"}) {
            list->links.append(ConnectionLink());
            list->links.last().name = name;
        }
}

/// Makes elements of one type, which all have the `common` attributes.
auto elements(const QString& type, const QString& common)
{
    return [=](const QString& attributes = {}, const QString& content = {}) {
        return QString("<%1 %2 %3>%4</%1>").arg(type, common, attributes, content);
    };
}

const auto readODBC = elements("readODBC", "odbcname='one'");
const auto upsertODBC = elements("upsertODBC", "odbcname='one'");
const auto createTable = elements("CreateTable", "odbcName='one'");
const auto readOleDB = elements("readOleDB", "");
const auto readOleDB2 = elements("readOleDB2", "oledbName='one' job='0'");
const auto upsertOleDB = elements("upsertOleDB", "oledbName='one'");

/// Works the connection editor: renames the link `from`, or adds one when it is empty, and leaves it chosen.
Answers::Answer renameSelected(const QString& from, const QString& to)
{
    return [=](const WidgetDriver& editor) {
        if (from.isEmpty())
            editor.click("pbAdd");
        else
            editor.choose("lwLinks", from);
        editor.type("leName", to);
        editor.press();
    };
}

struct DatabasePanels : testing::Test {
    DatabasePanels() { addLinks(bench); }

    Workbench bench;
};

} // namespace

TEST_F(DatabasePanels, Readers)
{
    checkPanels(
        {
            {readODBC(), "cbODBCLink", "one", "two", "odbcname='two'", "P"},
            {readODBC(), "cmbMode", "Direct, Static SQL Query:", "#1", "mode='4'", "IP"},
            {readODBC("", "<sql>old</sql>"), "pteQuery", "old", "select 1", "select 1", "P"},
            {readODBC("mode='1'", "<javascript>old</javascript>"), "pteJava", "old", "fresh", "fresh", "P"},
            {readODBC("mode='1'", "<javascript>x</javascript>"), "sbMaxRun", "1", "7", "nMaxRunJS='7'", "P"},
            {readODBC("mode='2' colSQL='a'"), "pbSQLColumn", "a", "b", "colSQL='b'", "P"},
            {readODBC(), "cbAllowNullOutput", "on", "click", "allowNullOutput='0'", ""},
            {readODBC(), "cbInLog", "off", "click", "inLog='1'", "D"},
            {readODBC(), "cbSafeModeforBlob", "on", "click", "safeModeforBlob='0'", "P"},
            {readODBC("abortMode='3'"), "cmbAbort", "Ignore All errors in all Queries", "#0", "abortMode='0'",
             "P"},
            {readODBC(), "spBufferRowSize", "100", "7", "rowSetBufferSize='7'", ""},
            {readODBC(), "sbMemFactor", "1", "90", "memMin='90'", "P"},
            {readODBC(), "cbUseUTF16", "on", "click", "useUTF16='0'", "P"},
            {readODBC("useUTF16='0'"), "cbIconvDiscardUnconvertible", "on", "click", "Unconvertible='0'",
             "P"},
            {readODBC("useUTF16='0'"), "cbCharEncoding", "UTF-8", "CP1252 alias", "encoding='CP1252'", "P"},
            {readOleDB("", "<connection>old</connection>"), "pteConnectionString", "old", "a=b", "a=b", "P"},
            {readOleDB(), "cbFieldType", "The text box below contains a SQL Statement", "#3", "job='3'",
             "IP"},
            {readOleDB("", "<query>old</query>"), "pteField", "old", "select 1", "select 1", "P"},
            {readOleDB("job='4'"), "pbSQLColumn", "", "c", "colSQL='c'", "P"},
            {readOleDB(), "sbMaxColSize", "1500", "200", "maxColSizeInByte='200'", ""},
            {readOleDB(), "cbAllowNullOutput", "on", "click", "allowNullOutput='0'", "P"},
            {readOleDB2(), "cbODBCLink", "one", "two", "oledbName='two'", "P"},
            {readOleDB2(), "sbBufferRowSize", "500", "20000", "rowSetBufferSize='20000'", ""},
            {readOleDB2(), "cbVerbose", "on", "click", "outputToLog='0'", "D"},
            {"<readSAS fileName='a'/>", "leSASFile", "a", " *.sas7bdat ", "fileName='*.sas7bdat'", "P"},
            {"<readSAS/>", "sbMaxColSize", "1500", "200", "maxColSizeInByte='200'", ""},
            {"<readSAS/>", "sbBufferRowSize", "5000", "7", "rowSetBufferSize='7'", ""},
        },
        addLinks);
}

TEST_F(DatabasePanels, Writers)
{
    std::vector<PanelCase> cases{
        {upsertODBC(), "cbODBCLink", "one", "two", "odbcname='two'", "P"},
        {upsertODBC(), "rbUpdateElseInsert", "off", "click", "operation='2'", ""},
        {upsertODBC(), "cbOnlyCommited", "on", "click", "passThroughAll='1'", "P"},
        {upsertODBC("charEncoding='1'"), "cmbCharEncoding", "UTF-8", "Latin1", "charEncoding='2'", "D"},
        {upsertODBC(), "cbCheckMeta", "on", "click", "checkMeta='0'", ""},
        {upsertODBC("writeAllColumns='1'"), "cmbSQLMode", "automatic", "#1", "!writeAllColumns", "P"},
        {upsertODBC("autoSQL='0'"), "pteSQL", "", "mine", "mine", "P"},
        {upsertODBC("autoSQL='0'", "<updateCols><item>a</item></updateCols>"), "pbSQLDefault", "Get Default",
         "click", "INSERT", "P"},
        {upsertODBC(), "pteSQLInit", "", "first", "first", "P"},
        {upsertODBC(), "pteSQLClose", "", "last", "last", "D"},
        {upsertOleDB(), "cbODBCLink", "one", "two", "oledbName='two'", "P"},
        {upsertOleDB(), "rbUpdate", "off", "click", "operation='2'", ""},
        {upsertOleDB("commitInterval='9'"), "cmbIsolationLevel", "Repeatable Read", "#4",
         "isolationLevel='4'", "D"},
        {upsertOleDB(), "sbMinColSize", "0", "8", "minColSize='8'", ""},
        {upsertOleDB("operation='1' rowSetBufferSize='2'"), "cmbStatusMode", "Never", "#2", "statusMode='2'",
         "P"},
        {upsertOleDB(), "cmbError", "only abort on critical error", "#0", "errorMode='0'", "D"},
        {upsertOleDB(), "cbWritable", "off", "click", "ignoreROFlag='1'", "D"},
    };
    for (const auto& upsert : {upsertODBC, upsertOleDB})
        cases.insert(
            cases.end(),
            {
                {upsert("", "<table>old</table>"), "leTable", "old", "city", "city", ""},
                {upsert("operation='3'"), "pbPrimaryKeys", "", "a", "<keyCols><item>a", ""},
                {upsert(), "pbColumnsToUpdate", "", "b", "<updateCols><item>b", ""},
                {upsert(), "rbInsertAll", "off", "click", "writeAllColumns='1'", "D"},
                {upsert("statusName='s'"), "leStatusColName", "s", "t", "statusName='t'", "P"},
                {upsert("quote='?'"), "cmbQuotes", "Nothing", "#2", "quote='['", "D"},
                {upsert(), "cbAllowStrangeChars", "off", "click", "allowStrangeChars='1'", "D"},
                {upsert(), "rbWriteSelectedRows", "off", "click", "writeAllRows='0'", "D"},
                {upsert(), "pbTestVar", "", "c", "testCol='c'", "D"},
                {upsert(), "leEqualValue", "", "v", "testValue='v'", "D"},
                {upsert(), "leTop11", "TOP 1", "", "top1=''", "D"},
                {upsert(), "leTop12", "", "LIMIT 1", "top2='LIMIT 1'", "D"},
                {upsert("commitInterval='200'"), "spBufferRowSize", "1", "500", "commitInterval='500'", "D"},
                {upsert("commitInterval='200'"), "spCommitSize", "200", "30", "commitInterval='30'", "D"},
                {upsert("commitInterval='200'"), "rbAutoCommit", "off", "click", "!commitInterval", "D"},
                {upsert(), "rbTransaction", "off", "click", "commitInterval='1000'", "D"},
                {upsert("rowSetBufferSize='3000'"), "rbTransaction", "off", "click", "commitInterval='3000'",
                 "D"},
            });
    checkPanels(cases, addLinks);
}

TEST_F(DatabasePanels, CreateTable)
{
    checkPanels(
        {
            {createTable(), "cbODBCLink", "ODBC:one", "OleDB:two", "odbcName='OleDB:two'", "P"},
            {createTable(), "leTableName", "test.TableName", "t", "tableName='t'", "D"},
            {createTable(), "cbDropTable", "off", "click", "includeDropStatement='1'", "D"},
            {createTable(), "cmbQuotes", "Nothing", "#3", "quote='`'", "D"},
            {createTable(), "rbO6", "off", "click", "opMode='5'", "DP"},
            {createTable("opMode='3'"), "rbO1", "off", "click", "opMode='0'", "D"},
            {createTable(), "rbProcessSelectedColumns", "off", "click", "processPartOfTheColumns='1'", "D"},
            {createTable(), "pbColumnSelectionList", "", "a", "<item>a</item></ColumnsToProcess>", "D"},
            {createTable(), "rbAutoIncPK", "off", "click", "hasAutoIncrementPK='1'", "D"},
            {createTable(), "lePK", "id", "n", "name='n'", "D"},
            {createTable(), "pbPKList", "", "b", "<item>b</item></PK>", "D"},
            {createTable(), "cbPKIsNotNull", "on", "click", "pkIsNotNull='0'", "D"},
            {createTable(), "dsbVarCharF1", "1.20", "2", "varCharF1='2'", "D"},
            {createTable(), "sbVarCharF2", "10", "3", "varCharF2='3'", "D"},
            {createTable(), "dsbIntegerF1", "1.00", "4", "integerF1='4'", "D"},
            {createTable(), "sbIntegerF2", "5", "6", "integerF2='6'", "D"},
            {createTable(), "rbFloat24", "off", "click", "useFloat53='0'", "D"},
            {createTable(), "pbAdd", "Add Column", "c", "<Vars><item>c", "D"},
            {createTable("", "<ManualDeclarations><Declarations><item>stray</item></Declarations>"
                             "</ManualDeclarations>"),
             "pbAdd", "Add Column", "c", "!stray", "D"},
            {createTable("lockSQL='1'"), "cbLock2", "on", "click", "!lockSQL", "D"},
            {createTable("lockSQL='1'", "<SQL>old</SQL>"), "pteSQL1", "old", "mine", "<SQL>mine", "D"},
        },
        addLinks);

    // Files older than 2.83 still offer the first four modes beside the two that output the statement.
    checkPanels({{createTable("opMode='4'"), "rbO1", "off", "click", "opMode='0'", "DP"},
                 {createTable("opMode='5'"), "rbO2", "off", "click", "opMode='1'", "D"}},
                [](Workbench& bench) {
                    addLinks(bench);
                    bench.parameters.fileVersion = 2.8;
                });
}

TEST_F(DatabasePanels, WhatOpeningChanges)
{
    const QString keys = "<keyCols><item>a</item></keyCols>";
    const QString lost = "WARNING: %1 #7: the graph has no %2link '%3'; choose one in its panel.";
    const QString replaced =
        "WARNING: CreateTable #7: the graph has no link '%1'; its panel chose '%2' instead.";
    const struct {
        QString xml, saved, notifies, warning = {};
    } cases[] = {
        {"<readODBC id='7' odbcname='gone'/>", "odbcname=''", "", lost.arg("readODBC", "ODBC ", "gone")},
        {"<readODBC odbcname=''/>", "odbcname=''", ""},
        {readODBC("mode='3'"), "allowNullOutput='0'", ""},
        {readODBC("mode='1'"), "function getSQL", "P"},
        {upsertODBC("operation='2'", keys), "operation='2'", "P"},
        {"<CreateTable id='7' odbcName='gone'/>", "odbcName='one'", "", replaced.arg("gone", "ODBC:one")},
        {"<CreateTable id='7' odbcName='OleDB:gone'/>", "odbcName='OleDB:one'", "",
         replaced.arg("OleDB:gone", "OleDB:one")},
        {readOleDB("maxColSizeInByte='10000'"), "maxColSizeInByte='5000'", ""},
        {"<readOleDB2 job='3'/>", "job='3'", "IP"},
        {"<upsertOleDB id='7' oledbName='gone'/>", "oledbName=''", "",
         lost.arg("upsertOleDB", "OLE DB ", "gone")},
        {upsertOleDB("commitInterval='5' rowSetBufferSize='9'"), "commitInterval='9'", "D"},
    };
    for (const auto& [xml, saved, notifies, warning] : cases) {
        bench.logged = {};
        PanelDriver panel(bench, xml);
        EXPECT_THAT(panel.saved(), Has(saved));
        EXPECT_THAT(panel.saved(), testing::Not(Has(keys)));
        EXPECT_EQ(panel.notified(), notifies) << xml;
        EXPECT_EQ(bench.logged.warnings(), warning) << xml;
    }
}

TEST_F(DatabasePanels, StatusModeOnlyHidesTheAbortCondition)
{
    PanelDriver panel(bench, readODBC("abortMode='1'"));
    panel.choose("cmbMode", 5);
    EXPECT_EQ(panel.action.nInputPins, 1);
    EXPECT_FALSE(panel.isVisible("pbWizard"));
    EXPECT_FALSE(panel.isEnabled("cmbAbort"));
    EXPECT_THAT(panel.shown("cmbAbort"), Has("Ignore All"));
    panel.choose("cmbMode", 0);
    EXPECT_EQ(panel.action.nInputPins, 0);
    EXPECT_THAT(panel.shown("cmbAbort"), Has("the first Query"));
    EXPECT_THAT(panel.saved(), Has("abortMode='1'"));
}

TEST_F(DatabasePanels, ATypedStatementIsLockedAndKept)
{
    PanelDriver panel(bench, createTable());
    panel.type("pteSQL1", "mine");
    panel.click("pbGenerateSQL");
    EXPECT_EQ(panel.answers.takeMessages(), "Re-Generate SQL: Error: SQL statement is locked");
    EXPECT_EQ(panel.shown("pteSQL2"), "mine");
    panel.type("pteSQL2", "changed");
    panel.choose("tabWidget", 0);
    EXPECT_THAT(panel.saved(), Has("<SQL>changed"));
}

TEST_F(DatabasePanels, ANameStoredWithoutADeclarationCanBeGivenOne)
{
    PanelDriver panel(bench, createTable("", "<ManualDeclarations><Vars><item>a</item><item>b</item></Vars>"
                                             "</ManualDeclarations>"));
    auto* view = panel.panel->findChild<QTableView*>("tableView");
    view->model()->setData(view->model()->index(1, 1), "DATE");
    view->selectRow(0);
    panel.click("pbRemove");
    EXPECT_THAT(panel.saved(), Has("<Vars><item>b</item></Vars>"));
    EXPECT_THAT(panel.saved(), Has("<Declarations><item>DATE</item></Declarations>"));
}

TEST_F(DatabasePanels, TheScriptTestShowsTheStatementOrTheError)
{
    const std::pair<QString, QString> cases[] = {
        {"function getSQL(i) { return ' select ' + (i + 7) + ' '; }",
         "ODBC test: SQL statement created by Javascript is (with i=0):\nselect 7\n"},
        {"function getSQL(i) { return ''; }", "ODBC: empty SQL statement"},
        {"function getSQL(i) { throw Error('no table'); }",
         "An error occurred while running the function 'getSQL' in the readODBC script\nError: no table\n"},
        {"function getSQL(", "An error occurred while initializing the readODBC script\nSyntaxError"},
        {"var sql = 1;",
         "An error occurred while initializing the readODBC script\nThere exists no 'getSQL' function inside "
         "the script.\n"},
    };
    PanelDriver panel(bench, "<readODBC odbcname='one' mode='1'><javascript>stored</javascript></readODBC>");
    for (const auto& [script, message] : cases) {
        panel.typeAndStay("pteJava", script);
        bench.logged = {};
        panel.click("pbTest");
        ASSERT_EQ(bench.logged.entries.size(), 1u) << bench.logged.all();
        EXPECT_THAT(bench.logged.entries[0].text, Has(message));
    }
}

TEST_F(DatabasePanels, RemoveColumnTakesEachSelectedNameWithItsDeclaration)
{
    PanelDriver panel(bench, "<CreateTable odbcName='one'><ManualDeclarations>"
                             "<Vars><item>a</item><item>b</item><item>c</item><item>d</item></Vars>"
                             "<Declarations><item>A</item><item>B</item><item>C</item><item>D</item>"
                             "</Declarations></ManualDeclarations></CreateTable>");
    auto& view = panel.find<QTableView>("tableView");
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.selectRow(2);
    view.selectRow(0);
    panel.click("pbRemove");
    EXPECT_EQ(bench.notifications, "D");
    EXPECT_EQ(view.model()->rowCount(), 2);
    EXPECT_THAT(panel.saved(), Has("<Vars><item>b</item><item>d</item></Vars>"));
    EXPECT_THAT(panel.saved(), Has("<Declarations><item>B</item><item>D</item></Declarations>"));

    view.clearSelection();
    view.setCurrentIndex({});
    const QString before = bench.notifications;
    panel.click("pbRemove");
    EXPECT_EQ(bench.notifications, before);
    EXPECT_THAT(panel.saved(), Has("<item>b</item><item>d</item>"));
}

TEST_F(DatabasePanels, ManageOpensTheConnectionEditorAndTakesTheLinkChosenThere)
{
    const struct {
        QString xml, button, attribute, value;
    } cases[] = {
        {"<readODBC odbcname='one'/>", "pbManageODBC", "odbcname", ""},
        {"<upsertODBC odbcname='one'/>", "pbManageODBC", "odbcname", ""},
        {"<readOleDB2 oledbName='one'/>", "pbManageODBC", "oledbName", ""},
        {"<upsertOleDB oledbName='one'/>", "pbManageODBC", "oledbName", ""},
        {"<CreateTable odbcName='one'/>", "pbManageODBC", "odbcName", ""},
        {"<CreateTable odbcName='OleDB:one'/>", "pbManageOleDB", "odbcName", "OleDB:"},
    };
    for (const auto& [xml, button, attribute, prefix] : cases) {
        SCOPED_TRACE(xml);
        Workbench own;
        addLinks(own);
        PanelDriver panel(own, xml);
        panel.notified(); // readOleDB2 notifies as it opens
        const auto stores = [&](const QString& name) { return Has(attribute + "='" + prefix + name + "'"); };

        panel.answers.cancel();
        panel.click(button);
        EXPECT_EQ(panel.notified(), "");
        EXPECT_THAT(panel.saved(), stores("one"));

        panel.answers.next(renameSelected("", "three"));
        panel.click(button);
        EXPECT_THAT(panel.shown("cbODBCLink"), Has("three"));
        EXPECT_THAT(panel.saved(), stores("three"));
        EXPECT_THAT(panel.notified(), Has("D"));

        panel.answers.next(renameSelected("three", "tres"));
        panel.click(button);
        EXPECT_THAT(panel.saved(), stores("tres"));
    }
}

TEST_F(DatabasePanels, DataLinksFillsTheConnectionStringUnlessCancelled)
{
    const QTemporaryDir directory;
    PanelDriver panel(bench, "<readOleDB><connection>old</connection></readOleDB>");
    panel.answers.cancel();
    panel.click("pbWizard");
    EXPECT_EQ(panel.shown("pteConnectionString"), "old");
    EXPECT_EQ(panel.notified(), "");

    panel.answers.next([&](const WidgetDriver& dialog) {
        dialog.choose("cbProvider", 1);
        dialog.type("leDirectory", directory.path());
        dialog.press();
    });
    panel.click("pbWizard");
    const QString chosen = sasConnectionPrefix + directory.path();
    EXPECT_EQ(panel.shown("pteConnectionString"), chosen);
    EXPECT_EQ(panel.notified(), "P");
    EXPECT_THAT(panel.saved(), Has("<connection>" + chosen + "</connection>"));
    EXPECT_THAT(bench.logged.all(), testing::Not(Has(directory.path())));
}

TEST_F(DatabasePanels, RemovingTheLastLinkEmptiesTheLinkCombo)
{
    for (const QString xml : {"<readODBC odbcname='one'/>", "<upsertODBC odbcname='one'/>",
                              "<readOleDB2 oledbName='one'/>", "<upsertOleDB oledbName='one'/>"}) {
        SCOPED_TRACE(xml.toStdString());
        Workbench own;
        addLinks(own);
        PanelDriver panel(own, xml);
        panel.answers.next([](const WidgetDriver& editor) {
            for (const char* name : {"one", "two"}) {
                editor.choose("lwLinks", name);
                editor.click("pbRemove");
            }
            editor.press();
        });
        panel.click("pbManageODBC");
        EXPECT_EQ(panel.find<QComboBox>("cbODBCLink").count(), 0);
        EXPECT_THAT(panel.saved(), testing::Not(Has("'one'")));
    }
}

TEST_F(DatabasePanels, SessionStatementsBeingTypedAreStoredAtApply)
{
    PanelDriver panel(bench, upsertODBC());
    panel.typeAndStay("pteSQLInit", "set role writer");
    panel.typeAndStay("pteSQLClose", "analyze city");
    EXPECT_THAT(panel.saved(), Has("set role writer"));
    EXPECT_THAT(panel.saved(), Has("analyze city"));
}

TEST_F(DatabasePanels, UpsertODBCOffersSomeColumnsAboveAllTheColumns)
{
    PanelDriver panel(bench, upsertODBC());
    panel.panel->show();
    QCoreApplication::processEvents();
    const auto place = [&](const QString& name) { return panel.find<QWidget>(name).geometry(); };
    EXPECT_LT(place("rbInsertUD").bottom(), place("rbInsertAll").top());
    EXPECT_LT(place("rbInsertUD").right(), place("pbColumnsToUpdate").left());
    EXPECT_TRUE(place("pbColumnsToUpdate")
                    .contains(place("pbColumnsToUpdate").left(), place("rbInsertUD").center().y()));
}

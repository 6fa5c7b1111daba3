/*
 * Drives the SQL wizard through its widgets on real databases and checks the text it hands back.
 * Each test queues its actions as an answer, starts the wizard, and lets the answer work the
 * dialog and press OK. The resulting statement is usually run as well, so both its wording and its
 * rows are verified. The last test has no working connection and checks that the text stays
 * untouched.
 */
#include "sqlwizard/Interface_SelectTable.h"
#include "support/Answers.h"
#include "support/Databases.h"

#include <QTableView>
#include <QTest>

namespace {

using Model = SelectTableColumnsModel;

// Finds the row by the exact column name and clicks the centre of the wanted cell in it. A missing
// name ends only this function, and the calling test goes on with a recorded failure.
void clickCell(const WidgetDriver& wizard, const QString& columnName, int cell)
{
    auto& view = wizard.find<QTableView>("tableViewColumns");
    const QModelIndexList found = view.model()->match(view.model()->index(0, Model::Name), Qt::DisplayRole,
                                                      columnName, 1, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << columnName;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(found[0].siblingAtColumn(cell)).center());
}

struct Wizard : DatabaseTest {
    Wizard()
    {
        db.execute(quoted(
            "create table `my sales` (region varchar(9), `unit price` integer, credit_limit integer)"));
        // The rows give results that are easy to tell apart: n sums to 3 with a maximum of 2, and
        // s to 16 with a maximum of 9. The single credit_limit of 0 lets a condition drop exactly
        // one row.
        db.execute(
            quoted("insert into `my sales` values ('n', 1, 5), ('n', 2, 5), ('s', 7, 5), ('s', 9, 0)"));
        db.execute(quoted("create view regions as select distinct region from `my sales`"));
    }

    // Statements are written with backticks, which become the quote character of the engine under
    // test.
    QString quoted(QString sql) const { return sql.replace("`", db.pick("\"", "`", "\"")); }
    // On MariaDB the database's name serves as the schema.
    QString schema() const { return db.pick("public", db.name, "main"); }

    /// Lets `work` use the wizard, presses OK, and returns the result.
    QString run(QString text, const Answers::Answer& work, bool tableMode = false, const QString& link = "db")
    {
        // The answer has to be queued first, because runSqlWizard returns only after the dialog
        // has closed. It writes its result into the local copy of the text.
        answers.next([&](const WidgetDriver& wizard) {
            work(wizard);
            wizard.click("pbOk");
        });
        EXPECT_TRUE(runSqlWizard(nullptr, link, text, &bench.parameters, tableMode));
        return text;
    }

    Answers answers;
};

} // namespace

TEST_P(Wizard, ComposesAGroupedQueryThatRuns)
{
    const auto compose = [&](const WidgetDriver& wizard) {
        EXPECT_EQ(wizard.shown("cmbSchemaNames"), schema());
        EXPECT_EQ(wizard.shown("tableViewTables"), "my sales,regions");
        wizard.choose("tableViewTables", "regions");
        // This tick outlasts the change of table: region is not ticked again under my sales, yet
        // it appears in the final statement.
        clickCell(wizard, "region", Model::Tick);
        wizard.choose("tableViewTables", "my sales");
        wizard.click("cbGroupByMode");
        wizard.type("leFilterColumns", "PRICE");
        // The chooser's answer must be waiting before the click on the Operation cell below opens
        // that dialog.
        answers.next([](const WidgetDriver& chooser) {
            chooser.click("cbSum");
            chooser.click("cbMax");
            chooser.type("leAliasMax", "the most");
            chooser.screenshots("aggregate-chooser");
            chooser.click("pbOk");
        });
        clickCell(wizard, "unit price", Model::Operation);
        // The filter text PRICE hides region. This switch has to bring it back as a chosen column
        // before its Sort cell can be clicked.
        wizard.click("cbActiveFilter");
        clickCell(wizard, "region", Model::Sort);
        // The first click sorts ascending and the second descending, hence DESC in the result.
        clickCell(wizard, "region", Model::Sort);
        wizard.screenshots("wizard");
    };
    // Both kinds of link have to lead to the same statement.
    for (const char* link : {"db", "OleDB:db"}) {
        const QString sql = run("", compose, false, link);
        EXPECT_EQ(sql, quoted("SELECT\n region, count(*) AS Count, sum(`unit price`) AS `Sum_unit price`, "
                              "max(`unit price`) AS `the most`\nFROM " +
                              schema() + ".`my sales`\nGROUP BY region\nORDER BY region DESC"));
        EXPECT_EQ(db.query(sql).rows, (Rows{{"s", "2", "16", "9"}, {"n", "2", "3", "2"}}));
        // Opening the wizard on its own result and pressing OK at once must change nothing.
        EXPECT_EQ(run(
                      sql, [](const WidgetDriver&) {}, false, link),
                  sql);
    }
    // The name of the detected profile is kept in the link's settings.
    EXPECT_EQ(bench.parameters.odbcLinks.links[0].wizardProfile,
              db.pick("PostgreSQL", "MariaDB/MySQL", "SQLite"));
}

TEST_P(Wizard, CountsTheRowsOfALabelledTableInAFormThatEveryEngineTakes)
{
    const QString grouped = run("", [&](const WidgetDriver& wizard) {
        wizard.choose("tableViewTables", "my sales");
        wizard.type("leTableLabel", "s");
        wizard.click("cbGroupByMode");
        clickCell(wizard, "region", Model::Tick);
        clickCell(wizard, "region", Model::Sort);
    });
    EXPECT_EQ(grouped, quoted("SELECT\n s.region, count(*) AS Count\nFROM " + schema() +
                              ".`my sales` s\nGROUP BY s.region\nORDER BY s.region ASC"));
    EXPECT_EQ(db.query(grouped).rows, (Rows{{"n", "2"}, {"s", "2"}}));

    // An aggregate of a column that the table lacks leaves only the count of all rows.
    const QString counted = run(quoted("select max(s.nope) from `my sales` s"), [](const WidgetDriver&) {});
    // A count that stands alone gets no alias, unlike the grouped one above.
    EXPECT_EQ(counted, quoted("SELECT\n count(*)\nFROM `my sales` s"));
    EXPECT_EQ(db.query(counted).rows, (Rows{{"4"}}));
}

TEST_P(Wizard, ReadsATypedStatementBackAndItsButtonsChangeIt)
{
    const QString from = quoted("\nFROM `my sales` s\nWHERE credit_limit > 0");
    const QString sql = run("select region from regions", [&](const WidgetDriver& wizard) {
        // Typing replaces the statement the wizard was opened with, and the text is rewritten at
        // once with the label before each column.
        wizard.type("pteSQL", "select credit_limit" + from);
        EXPECT_EQ(wizard.shown("pteSQL"), "SELECT\n s.credit_limit" + from);
        // Reset clears the chosen columns but keeps the table, its label and the condition.
        wizard.click("pbReset");
        EXPECT_EQ(wizard.shown("pteSQL"), "SELECT\n s.*" + from);
        // All three columns are selected and ticked. The filter then leaves only credit_limit in
        // view, so unchecking reaches that one, and the hidden two keep their ticks.
        wizard.click("pbSelectAll");
        wizard.click("pbCheck");
        wizard.type("leFilterColumns", "i");
        wizard.type("leFilterColumns", "limit");
        wizard.click("pbUncheck");
    });
    EXPECT_EQ(sql, quoted("SELECT\n s.region, s.`unit price`") + from);
    // Three of the four rows have a credit_limit above 0.
    EXPECT_EQ(db.query(sql).rows.size(), 3u);
}

TEST_P(Wizard, ChoosesATable)
{
    // In table mode the result is a table name instead of a statement, and the name passed in is
    // replaced by the chosen one.
    const QString table = run(
        "other.old",
        [](const WidgetDriver& wizard) {
            wizard.choose("cmbFilter", "Views");
            EXPECT_EQ(wizard.shown("tableViewTables"), "regions");
            wizard.choose("cmbFilter", "Tables + Views");
            // The filter ignores case, so SALE leaves my sales as the first row to choose.
            wizard.type("leFilter", "SALE");
            wizard.choose("tableViewTables", 0);
            const QAbstractItemView& columns = wizard.find<QTableView>("tableViewColumns");
            // These are the table's own three columns, with no extra entry for *.
            EXPECT_EQ(columns.model()->rowCount(), 3);
            wizard.screenshots("wizard-table-mode");
            // What is left below the lists is one row, with room between its widgets, and no text is cut.
            auto& below = wizard.find<QWidget>("verticalWidget");
            EXPECT_LE(below.height(), below.minimumSizeHint().height() + 10);
            EXPECT_GT(wizard.find<QWidget>("pbCancel").x(),
                      wizard.find<QWidget>("pbOk").geometry().right() + 1);
            for (const int column : {Model::Type, Model::Length})
                EXPECT_GE(wizard.find<QTableView>("tableViewColumns").columnWidth(column),
                          columns.sizeHintForColumn(column));
        },
        true);
    EXPECT_EQ(table, quoted(schema() + ".`my sales`"));
    EXPECT_EQ(db.query("select * from " + table).rows.size(), 4u);
}
ON_EVERY_ENGINE(Wizard);

using SlowWizard = Wizard;

TEST_P(SlowWizard, LoadsTheSchemaThatIsPicked)
{
    // The apostrophe tests both uses of the name: as a value when the catalogue is asked for
    // objects, and as a quoted identifier in the finished statement.
    db.execute("create schema \"o'dd\"");
    db.execute("create materialized view \"o'dd\".m as select 1 as one");
    const QString sql = run("", [](const WidgetDriver& wizard) {
        wizard.choose("cmbSchemaNames", "pg_catalog");
        // Objects of pg_catalog are listed only while this switch is on, and the second click
        // empties the list again.
        wizard.click("cbSystem");
        EXPECT_THAT(wizard.shown("tableViewTables"), Has("pg_class"));
        wizard.click("cbSystem");
        EXPECT_EQ(wizard.shown("tableViewTables"), "");

        wizard.choose("cmbSchemaNames", "o'dd");
        // The list for the picked schema may arrive late, so the test waits for it before choosing
        // from it.
        ASSERT_TRUE(eventually([&] { return wizard.shown("tableViewTables") == "m"; }));
        wizard.choose("tableViewTables", "m");
        wizard.choose("cmbTablePrefix", "db+schema");
        clickCell(wizard, "one", Model::Tick);
    });
    EXPECT_EQ(sql, "SELECT\n one\nFROM " + db.name + ".\"o'dd\".m");
    EXPECT_EQ(db.query(sql).rows, (Rows{{"1"}}));
}
ON_ENGINES(SlowWizard, Engine::PostgreSQL);

TEST(WizardConnection, AFailureIsReportedAndNothingChanges)
{
    Workbench bench;
    ConnectionLink link;
    // No data source has this name, so opening the connection fails.
    link.name = link.dsn = "nowhere";
    bench.parameters.odbcLinks.links.append(link);
    Answers answers;
    for (const char* name : {"nowhere", "OleDB:nowhere"}) {
        QString text = "select 1";
        EXPECT_FALSE(runSqlWizard(nullptr, name, text, &bench.parameters, false));
        // Taking the messages also clears them, since the second round expects just one message
        // again.
        EXPECT_EQ(answers.takeMessages(),
                  "Data base connection error: There was an error connecting to the database");
        EXPECT_EQ(text, "select 1");
    }
}

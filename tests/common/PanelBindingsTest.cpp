/*
 * Builds a panel whose widgets are bound to the members of a plain struct, then drives it by
 * widget name and checks three things: the struct, what the widgets show, and the letters recorded
 * for notifications. The tests cover values that a widget cannot show, immediate and deferred
 * edits, refreshes, follow-up changes and choosers. Each test gets a fresh graph, struct and panel
 * from the fixture.
 */
#include "common/ConnectorPanel.h"
#include "support/PanelDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Several starting values are out of reach for their widgets: 500 is above the default maximum of
// a spin box, 1.2345 has more than its two default decimals, and 9 is in neither list of stored
// numbers. A binding that wrote back what its widget shows would change them.
struct Fields {
    QString name = "first";
    QString late = "table";
    QString sql = "select\r\n1";
    QString charset = "KOI8-R";
    QString column = "a";
    QStringList keys = {"c"};
    int size = 500;
    double factor = 1.2345;
    int mode = 9;
    int operation = 9;
    bool quiet = false;
};

class SamplePanel : public ConnectorPanel {
public:
    SamplePanel(ActionItem& action, Fields& fields) : ConnectorPanel(nullptr, action)
    {
        auto* tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, "Empty");
        tabs->addTab(page, "Widgets");
        (new QVBoxLayout(this))->addWidget(tabs);

        auto* name = make<QLineEdit>("leName");
        bind.text(name, fields.name);
        bind.fileToWrite(make<QPushButton>("pbBrowse"), name, "Save", [] { return "All (*)"; });
        // Deferred: typing leaves the field alone until the panel is saved, and even then no
        // notification follows.
        bind.text(make<QLineEdit>("leLate"), fields.late).deferred().notify(Notify::Nothing);
        bind.editor(make<QPlainTextEdit>("pteSQL"), &QPlainTextEdit::customContextMenuRequested, fields.sql);
        bind.number(make<QSpinBox>("sbSize"), fields.size);
        bind.number(make<QDoubleSpinBox>("dsbFactor"), fields.factor);
        // The box shows the opposite of the field: quiet is false, so it starts checked, and a
        // click sets quiet to true.
        bind.check(make<QCheckBox>("cbVerbose"), inverted(fields.quiet)).notify(Notify::Document);
        bind.column(make<QPushButton>("pbColumn"), fields.column);

        auto* charset = make<QComboBox>("cmbCharset");
        charset->setEditable(true);
        charset->addItems({"UTF-8", "CP1252"});
        bind.text(charset, fields.charset);

        auto* mode = make<QComboBox>("cmbMode");
        mode->addItems({"static", "split", "script"});
        // The numbers belong to the items by position, so choosing "split", the second item,
        // stores 4. The starting 9 matches none and leaves the box without a selection.
        bind.combo(mode, fields.mode, {0, 4, 1});

        auto* keys = make<QPushButton>("pbKeys");
        auto* insert = make<QRadioButton>("rbInsert");
        // Checked before it is bound, so that the binding has to turn it off again for an
        // operation of 9.
        insert->setChecked(true);
        bind.columns(keys, fields.keys);
        // Stores 0 for the first button and 3 for the second. The step after it runs on an edit
        // and changes another bound field, so pbKeys must be brought up to date as well.
        bind.radios({insert, make<QRadioButton>("rbDelete")}, fields.operation, {0, 3}).then([&fields] {
            if (fields.operation == 0)
                fields.keys.clear();
        });
        bind.enabledWhen({keys}, [&fields] { return fields.operation != 0; });
    }

private:
    // The object name is what the tests use to address the widget. Adding it to the layout also
    // makes it a child of page.
    template<class Widget>
    Widget* make(const char* name)
    {
        auto* widget = new Widget;
        widget->setObjectName(name);
        column->addWidget(widget);
        return widget;
    }

    // Must stay above column, whose initializer uses it; both are ready before the constructor
    // body runs.
    QWidget* page = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(page);
};

struct PanelBindingsTest : testing::Test {
    // The order of these members matters: fedAction adds to the graph of bench, and the panel
    // needs bench, action and fields.
    Workbench bench;
    Fields fields;
    ActionItem& action = fedAction();
    PanelDriver panel{bench, action, new SamplePanel(action, fields)};

    // Puts a source with the columns a, b and c in front of the action, which gives the column
    // choosers something to offer.
    ActionItem& fedAction()
    {
        const Table table{{"a", "b", "c"}, {{"1", "2", "3"}}};
        ActionItem& source = bench.graph.add(std::make_unique<TableSource>(table, &bench.parameters));
        ActionItem& consumer = bench.graph.add(std::make_unique<TableSource>(table, &bench.parameters));
        consumer.nInputPins = 1;
        bench.graph.connect(source, consumer, 0);
        return consumer;
    }
};

TEST_F(PanelBindingsTest, ValuesThatAWidgetCannotShowSurviveOpeningAndSaving)
{
    EXPECT_EQ(panel.shown("sbSize"), "99");
    EXPECT_EQ(panel.shown("cmbMode"), "");
    EXPECT_EQ(panel.shown("cmbCharset"), "KOI8-R");
    EXPECT_EQ(panel.shown("rbInsert"), "off");

    // Neither a refresh nor a save without edits may write to the fields.
    panel.panel->refreshDisplayOfProperties();
    panel.saved();
    EXPECT_EQ(fields.size, 500);
    EXPECT_EQ(fields.factor, 1.2345);
    EXPECT_EQ(fields.sql, "select\r\n1");
    EXPECT_EQ(fields.mode, 9);
    EXPECT_EQ(fields.operation, 9);
    EXPECT_EQ(panel.notified(), "");
}

TEST_F(PanelBindingsTest, EditsReachTheFieldsWithTheirNotification)
{
    panel.type("leName", "né");
    EXPECT_EQ(fields.name, "né");
    EXPECT_EQ(bench.notifications, "PP");
    panel.type("sbSize", "42");
    EXPECT_EQ(fields.size, 42);
    panel.type("dsbFactor", "2.5");
    EXPECT_EQ(fields.factor, 2.5);
    panel.choose("cmbMode", "split");
    EXPECT_EQ(fields.mode, 4);
    panel.choose("cmbCharset", "CP1252");
    EXPECT_EQ(fields.charset, "CP1252");
    panel.type("cmbCharset", "BIG5");
    EXPECT_EQ(fields.charset, "BIG5");
    EXPECT_EQ(panel.notified(), "P");

    panel.click("cbVerbose");
    panel.saved();
    EXPECT_TRUE(fields.quiet);
    EXPECT_EQ(bench.notifications, "D");
}

TEST_F(PanelBindingsTest, PendingEditsOutliveARefreshAndAreStoredOnRequest)
{
    panel.type("leLate", "city");
    panel.typeAndStay("pteSQL", "select\n2");
    // Changed directly, so only the refresh can bring it into leName, while the two unsaved edits
    // must survive that same refresh.
    fields.name = "changed behind the panel";
    panel.panel->refreshDisplayOfProperties();
    EXPECT_EQ(panel.shown("leName"), fields.name);
    EXPECT_EQ(fields.late, "table");
    EXPECT_EQ(panel.notified(), "");

    panel.saved();
    EXPECT_EQ(fields.late, "city");
    EXPECT_EQ(fields.sql, "select\n2");
    // The single P belongs to the SQL text, as leLate notifies nothing.
    EXPECT_EQ(bench.notifications, "P");
}

TEST_F(PanelBindingsTest, WidgetsFollowTheConsequencesOfAnEdit)
{
    panel.click("rbInsert");
    EXPECT_EQ(panel.shown("pbKeys"), "");
    EXPECT_FALSE(panel.isEnabled("pbKeys"));
    panel.click("rbDelete");
    // A click on a radio button that is already on leaves it on, so operation stays 3.
    panel.click("rbDelete");
    EXPECT_EQ(fields.operation, 3);
    EXPECT_EQ(panel.shown("rbInsert"), "off");
    EXPECT_TRUE(panel.isEnabled("pbKeys"));
    EXPECT_EQ(bench.notifications, "PPP");
}

TEST_F(PanelBindingsTest, ChoosersStoreUnlessCancelled)
{
    for (const char* button : {"pbColumn", "pbKeys", "pbBrowse"}) {
        panel.answers.cancel();
        panel.click(button);
    }
    EXPECT_EQ(panel.notified(), "");

    panel.answers.columns({"b"});
    panel.click("pbColumn");
    panel.answers.columns({"a", "c"});
    panel.click("pbKeys");
    panel.answers.file(bench.path("out.db"));
    panel.click("pbBrowse");
    EXPECT_EQ(fields.column, "b");
    EXPECT_EQ(panel.shown("pbColumn"), "b");
    // The key held before keeps its place and the new one goes behind it: c with the choice a, c
    // gives c, a.
    EXPECT_EQ(fields.keys, QStringList({"c", "a"}));
    EXPECT_EQ(panel.shown("pbKeys"), "c, a");
    EXPECT_EQ(fields.name, "out.db");
    EXPECT_EQ(bench.notifications, "PPP");
}

} // namespace

/*
 * Opens an action's panel on a test workbench, edits its widgets and compares what the action
 * saves and announces before and after. `checkPanels` gives each row a fresh workbench and hands
 * it to `checkCase`. Reading has effects: `saved` writes the widgets back into the action, and
 * `notified` empties the list of notifications.
 */
#include "support/PanelDriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSet>

namespace {

ActionItem& addWithInputs(Workbench& bench, const QString& xml)
{
    const Table tables[] = {{{"a", "b", "c"}, {{"1", "2", "3"}}}, {{"x", "y", "z"}, {{"4", "5", "6"}}}};
    ActionItem& action = bench.add(xml);
    // An action with fewer than two input pins gets only the tables that it has pins for.
    for (int pin = 0; pin < std::min(action.nInputPins, 2); ++pin)
        bench.graph.connect(bench.graph.add(std::make_unique<TableSource>(tables[pin], &bench.parameters)),
                            action, pin);
    return action;
}

QWidget& sized(UpdateClassWidget* panel)
{
    // This runs while the base class is being initialised, so a missing panel throws before any
    // widget is used.
    if (!panel)
        throw std::invalid_argument("the action has no panel");
    panel->resize(760, 620);
    return *panel;
}

void edit(PanelDriver& panel, const QString& name, const QString& how)
{
    QWidget* widget = &panel.find(name);
    auto* combo = qobject_cast<QComboBox*>(widget);
    // Buttons come first, and a chooser's answer is set before the click that will ask for it.
    // "file:a.csv" names the workbench's file "a.csv", "a,b" two columns.
    if (qobject_cast<QAbstractButton*>(widget)) {
        if (how.startsWith("file:"))
            panel.answers.file(panel.bench.path(how.section(':', 1)));
        else if (how != "click")
            panel.answers.columns(how.split(',', Qt::SkipEmptyParts));
        panel.click(name);
    } else if (combo && how.startsWith('#')) {
        panel.choose(name, how.mid(1).toInt());
    } else if (combo && !combo->isEditable()) {
        panel.choose(name, how);
    } else {
        panel.type(name, how);
    }
}

void checkCase(Workbench& bench, ActionItem& action, const PanelCase& row)
{
    const QString before = savedXml(action);
    PanelDriver panel(bench, action);
    EXPECT_EQ(panel.saved(), before) << "opening the panel changed the action";
    // Also empties the list, so the last check sees only what the edit and the saving after it
    // raised.
    EXPECT_EQ(panel.notified(), "") << "opening the panel notified the host";
    EXPECT_EQ(panel.shown(row.widget), row.shows);

    edit(panel, row.widget, row.edit);
    // "distance='5'" must be absent before the edit and present after it; "!distance='5'" the
    // reverse.
    const bool goes = row.saved.startsWith('!');
    const QString piece = row.saved.mid(goes ? 1 : 0);
    EXPECT_THAT(goes ? before : panel.saved(), Has(piece));
    // Every text contains the empty piece, so its absence cannot be demanded.
    if (!piece.isEmpty()) {
        EXPECT_THAT(goes ? panel.saved() : before, testing::Not(Has(piece)));
    }
    EXPECT_EQ(panel.notified(), row.notifies);
}

} // namespace

PanelDriver::PanelDriver(Workbench& bench, const QString& xml) : PanelDriver(bench, addWithInputs(bench, xml))
{
}

PanelDriver::PanelDriver(Workbench& bench, ActionItem& action)
    : PanelDriver(bench, action, action.createInterface(nullptr))
{
}

PanelDriver::PanelDriver(Workbench& bench, ActionItem& action, UpdateClassWidget* panel)
    : WidgetDriver(sized(panel)), bench(bench), action(action), panel(panel)
{
}

QString PanelDriver::saved()
{
    panel->updatePropertiesFromDisplay();
    return savedXml(action);
}

QString PanelDriver::notified()
{
    QString kinds;
    // Notifications P, D, P give "DP".
    for (const char kind : {'D', 'I', 'P'})
        if (bench.notifications.contains(kind))
            kinds += kind;
    bench.notifications.clear();
    return kinds;
}

void checkPanels(const std::vector<PanelCase>& cases, const std::function<void(Workbench&)>& prepare)
{
    QSet<QString> pictured;
    for (const PanelCase& row : cases) {
        SCOPED_TRACE((row.widget + " of " + row.xml).toStdString());
        Workbench bench;
        if (prepare)
            prepare(bench);
        try {
            ActionItem& action = addWithInputs(bench, row.xml);
            checkCase(bench, action, row);
            // The pictures come from a second panel, opened on the action after its edit, once for
            // each action name.
            if (!pictured.contains(action.getName()))
                PanelDriver(bench, action).screenshots(*pictured.insert(action.getName()));
        } catch (const std::exception& problem) {
            ADD_FAILURE() << problem.what();
        }
    }
}

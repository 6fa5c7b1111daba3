#pragma once

#include "host/UpdateClassWidget.h"
#include "support/Answers.h"
#include "support/Workbench.h"

/// The open panel of an action of a workbench.
///
///     Workbench bench;
///     PanelDriver panel(bench, "<ExpandGIS/>");
///     panel.type("leDistance", "5");
///     EXPECT_THAT(panel.saved(), Has("distance='5'"));
///     EXPECT_EQ(panel.notified(), "P");
class PanelDriver : public WidgetDriver {
public:
    /// The action's input pin 0 is fed the columns a, b and c, and its pin 1 the columns x, y and z.
    PanelDriver(Workbench& bench, const QString& xml);
    PanelDriver(Workbench& bench, ActionItem& action);
    /// For a panel that was made by other means; the driver owns it.
    PanelDriver(Workbench& bench, ActionItem& action, UpdateClassWidget* panel);

    /// The action's element as the host would save it now: after `updatePropertiesFromDisplay`.
    QString saved();
    /// The kinds of notification since the last call, each once, in this order: D `documentWasModified`,
    /// I `invalidate`, P `propertiesChanged`. The workbench's `notifications` has every one.
    QString notified();

    Workbench& bench;
    ActionItem& action;
    Answers answers;
    std::unique_ptr<UpdateClassWidget> panel;
};

/// A row of a family's table of panel tests.
struct PanelCase {
    QString xml;
    QString widget;
    /// What the widget shows at first, as `WidgetDriver::shown` has it.
    QString shows;
    /// The text to type or the item to pick ("#2" picks by index); "click" for a check box, a radio button or
    /// a plain button; for a chooser button the columns, with commas, or "file:" and a file's name.
    QString edit;
    /// A piece of the element that the edit brings; after a '!', a piece that it takes away.
    QString saved;
    /// As `PanelDriver::notified` has it.
    QString notifies;
};

/// Checks each row on a workbench of its own, which `prepare` may give links and files. Also checks that
/// opening the panel changes nothing and notifies nothing, and takes the screenshots of each type of action.
void checkPanels(const std::vector<PanelCase>& cases, const std::function<void(Workbench&)>& prepare = {});

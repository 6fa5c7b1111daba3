#pragma once

#include "support/Assertions.h"

#include <QWidget>

/// Works a window as a user would, with mouse and key events. Widgets are named by their object names, as
/// "name" or "ancestor/name"; the tab that holds one is brought to the front first. Naming a widget that
/// does not exist, or working one that is hidden or disabled, throws, which fails the test.
class WidgetDriver {
public:
    /// Shows the window.
    explicit WidgetDriver(QWidget& window);

    template<class Widget = QWidget>
    Widget& find(const QString& name) const
    {
        return dynamic_cast<Widget&>(findWidget(name));
    }

    /// The text of a widget; "on" or "off" for a check box or a radio button; a list's items, with commas.
    QString shown(const QString& name) const;
    bool isEnabled(const QString& name) const { return find(name).isEnabled(); }
    bool isVisible(const QString& name) const;

    void click(const QString& name) const;
    /// Replaces the text of an editor, a spin box or an editable combo box, and leaves the widget.
    void type(const QString& name, const QString& text) const;
    /// The same, but the edit is still under way.
    void typeAndStay(const QString& name, const QString& text) const;
    // Picks an item of a combo box, a row of a list or a tab.
    void choose(const QString& name, int index) const;
    void choose(const QString& name, const QString& itemText) const;
    /// Presses OK, or another button of the window's button box, by its text without '&'.
    void press(const QString& buttonText = "OK") const;

    /// When the environment variable SCREENSHOT_DIR is set, saves there "name.png", or "name-0.png" and so
    /// on for a window with tabs.
    void screenshots(const QString& name) const;

    QWidget& window;

private:
    QWidget& findWidget(const QString& name) const;
    QWidget& reach(const QString& name) const;
};

/*
 * Finds widgets by object name and works them through simulated mouse and key events, so that a
 * window's own signal handling takes part. Actions that name a widget pass through `reach`, which
 * opens the tabs around it, refuses it when hidden or disabled, and gives it the focus. Problems
 * are thrown as exceptions whose text names the widget or button. Reading a widget with `shown`
 * leaves tabs and focus alone.
 */
#include "support/WidgetDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

void require(bool condition, const QString& problem)
{
    if (!condition)
        throw std::invalid_argument(problem.toStdString());
}

// The click comes first, as a user would do it, and setting the index is the fallback when it
// missed. A disabled tab is not forced open, so widgets on it stay hidden.
void clickTab(QTabWidget& tabs, int index)
{
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
    // The tab may lie beyond the end of a crowded bar.
    if (tabs.isTabEnabled(index))
        tabs.setCurrentIndex(index);
}

// Walks outwards through all parents, so nested tab widgets are opened from the innermost to the
// outermost, and scroll areas are scrolled on the way.
void bringToFront(QWidget& widget)
{
    for (QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(outer);
        // Testing `tabs` in the condition skips the loop for parents that are not tab widgets.
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (i != tabs->currentIndex() &&
                (tabs->widget(i) == &widget || tabs->widget(i)->isAncestorOf(&widget)))
                clickTab(*tabs, i);
        if (auto* area = qobject_cast<QScrollArea*>(outer))
            area->ensureWidgetVisible(&widget);
    }
    // Opening a tab only posts its layout work. Doing it now gives the widgets their final
    // geometry before a click position is computed.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

bool isTickable(const QWidget& widget)
{
    return qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget);
}

QStringList itemsOf(const QWidget& widget)
{
    QStringList items;
    if (auto* tabs = qobject_cast<const QTabWidget*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            items.append(tabs->tabText(i));
        return items;
    }
    auto* combo = qobject_cast<const QComboBox*>(&widget);
    // The cast to a reference throws `std::bad_cast` for a widget that is neither tabs, a combo
    // box nor an item view.
    const QAbstractItemModel* model =
        combo ? combo->model() : dynamic_cast<const QAbstractItemView&>(widget).model();
    for (int row = 0; row < model->rowCount(); ++row)
        items.append(model->index(row, 0).data().toString());
    return items;
}

/// On the row's check box, if it has one.
void clickRow(QAbstractItemView& view, int row)
{
    const QModelIndex index = view.model()->index(row, 0);
    // Scrolling must come first, since `visualRect` depends on the scroll position.
    view.scrollTo(index);
    const QRect rect = view.visualRect(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {rect.left() + 8, rect.center().y()});
}

void pickItem(QComboBox& combo, int index)
{
    // Moving the view's current index alone does not change the combo box. The Return key in the
    // open popup commits the choice, as it does for a user.
    QTest::keyClick(&combo, Qt::Key_F4);
    combo.view()->setCurrentIndex(combo.model()->index(index, 0));
    QTest::keyClick(combo.view(), Qt::Key_Return);
}

} // namespace

WidgetDriver::WidgetDriver(QWidget& window) : window(window)
{
    if (!window.isVisible()) {
        window.show();
        QApplication::processEvents();
    }
}

// Each part is looked up among the descendants of the one before: "options/name" finds `options`
// anywhere in the window, then `name` anywhere below it. The window itself is never matched.
QWidget& WidgetDriver::findWidget(const QString& name) const
{
    QWidget* widget = &window;
    for (const QString& part : name.split('/')) {
        widget = widget->findChild<QWidget*>(part);
        require(widget, "no widget named " + name);
    }
    return *widget;
}

QWidget& WidgetDriver::reach(const QString& name) const
{
    QWidget& widget = find(name);
    // `isVisible` also opens the tabs around the widget, so this must precede the focus change and
    // any click.
    require(isVisible(name), name + " is hidden");
    require(widget.isEnabled(), name + " is disabled");
    QApplication::setActiveWindow(window.window());
    widget.setFocus(Qt::MouseFocusReason);
    return widget;
}

// Answers whether a user could get to see the widget, not whether it shows at the moment, and
// leaves its tab in front.
bool WidgetDriver::isVisible(const QString& name) const
{
    bringToFront(find(name));
    return find(name).isVisible();
}

QString WidgetDriver::shown(const QString& name) const
{
    const QWidget& widget = find(name);
    if (isTickable(widget))
        return widget.property("checked").toBool() ? "on" : "off";
    if (qobject_cast<const QAbstractItemView*>(&widget))
        return itemsOf(widget).join(',');
    // The first property the widget has wins, so the order matters: a spin box has both
    // `cleanText` and `text`, and the former leaves out its prefix and suffix.
    for (const char* property : {"currentText", "plainText", "cleanText", "text", "title"})
        if (const QVariant text = widget.property(property); text.isValid())
            return text.toString();
    throw std::invalid_argument(name.toStdString() + " shows no text");
}

void WidgetDriver::click(const QString& name) const
{
    QWidget& widget = reach(name);
    // A check box may be far wider than what can be clicked.
    const QPoint centre = widget.rect().center();
    // `rect` is in the widget's own coordinates, so a check box is clicked 8 pixels from its left
    // edge at half its height.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, isTickable(widget) ? QPoint(8, centre.y()) : centre);
}

void WidgetDriver::typeAndStay(const QString& name, const QString& text) const
{
    QWidget& widget = reach(name);
    // With everything selected, the first character typed replaces the old text. An empty text
    // types nothing, so it needs the Delete key.
    QTest::keyClick(&widget, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(&widget, Qt::Key_Delete);
    // Going by code points sends a character outside the basic plane as one key event instead of
    // two surrogate halves.
    for (const uint character : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, &widget, character == '\n' ? Qt::Key_Return : Qt::Key_unknown,
                            QString::fromUcs4(&character, 1), Qt::NoModifier);
}

void WidgetDriver::type(const QString& name, const QString& text) const
{
    typeAndStay(name, text);
    // Losing the focus is what makes editors treat the edit as finished.
    find(name).clearFocus();
}

void WidgetDriver::choose(const QString& name, int index) const
{
    QWidget& widget = reach(name);
    // The index is checked here because the helpers below take it as valid.
    require(index >= 0 && index < itemsOf(widget).size(), name + " has no item " + QString::number(index));
    if (auto* combo = qobject_cast<QComboBox*>(&widget))
        pickItem(*combo, index);
    else if (auto* tabs = qobject_cast<QTabWidget*>(&widget))
        clickTab(*tabs, index);
    else
        clickRow(dynamic_cast<QAbstractItemView&>(widget), index);
}

void WidgetDriver::choose(const QString& name, const QString& itemText) const
{
    const QStringList items = itemsOf(find(name));
    require(items.contains(itemText), name + " has no item '" + itemText + "' among: " + items.join(" | "));
    // Among items with the same text, the first is chosen.
    choose(name, items.indexOf(itemText));
}

void WidgetDriver::press(const QString& buttonText) const
{
    // "&OK" matches "OK". `text()` returns a copy, so removing the '&' leaves the button's label
    // as it is.
    for (const QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (button->isVisible() && button->text().remove('&') == buttonText)
                return QTest::mouseClick(button, Qt::LeftButton);
    require(false, "no button '" + buttonText + "'");
}

void WidgetDriver::screenshots(const QString& name) const
{
    const QString directory = qEnvironmentVariable("SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    QDir().mkpath(directory);
    const auto save = [&](const QString& suffix) {
        // Lets a newly selected tab be laid out and painted before it is captured.
        QApplication::processEvents();
        require(window.grab().save(directory + '/' + name + suffix + ".png"), "cannot write in " + directory);
    };
    auto* tabs = window.findChild<QTabWidget*>();
    if (!tabs)
        return save("");
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        save('-' + QString::number(i));
    }
    // Puts back the tab that was open, so taking pictures does not disturb the test's later steps.
    tabs->setCurrentIndex(current);
}

#pragma once

#include "common/PanelField.h"

#include <QObject>
#include <QVariant>

#include <deque>

class ActionItem;
class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

/// How the host hears of an edit: not at all, by `documentWasModified`, or by `propertiesChanged`.
enum class Notify { Nothing, Document, Properties };

/// The tie between one widget and one field.
class PanelBinding {
public:
    /// In place of the panel's usual notification.
    PanelBinding& notify(Notify how);
    /// Runs after the value is stored and before the host is told. It need only set fields: their
    /// widgets follow.
    PanelBinding& then(std::function<void()> consequence);
    /// For radio buttons and choosers, which otherwise notify also when the value stays the same.
    PanelBinding& onlyOnChange();
    /// Stored only by `updatePropertiesFromDisplay`.
    PanelBinding& deferred();
    /// For a spin box: a value beyond its range, shown as the bound, is replaced by that bound at
    /// `updatePropertiesFromDisplay`.
    PanelBinding& storesClamped();

private:
    friend class PanelBindings;

    std::function<QVariant()> getField, getWidget;
    std::function<void(const QVariant&)> setField, setWidget;
    /// Both sides when they last agreed. A widget may clamp or normalise what it is given, and that is no
    /// edit.
    QVariant lastField, lastWidget;
    std::function<void()> consequence;
    Notify notification = Notify::Nothing;
    bool reportsEveryEdit = false;
    bool isDeferred = false;
    bool mayHoldAnEdit = false;
};

/// Ties the widgets of a panel to the fields of its action. Each call shows the field at once; from then
/// on an edit is stored, the other widgets are brought up to date, and the host is told.
/// A group of widgets that several panels embed takes the panel's bindings and adds its own.
class PanelBindings : public QObject {
public:
    using Condition = std::function<bool()>;

    PanelBindings(QWidget* panel, ActionItem& action, Notify byDefault);

    PanelBinding& text(QLineEdit* edit, PanelField<QString> field);
    /// The text of an editable combo box.
    PanelBinding& text(QComboBox* combo, PanelField<QString> field);
    /// A plain-text editor, stored at its signal: `bind.editor(ui.pteSQL, &KPlainTextEdit::editingFinished,
    /// sql)`.
    template<class Editor, class Signal>
    PanelBinding& editor(Editor* edit, Signal endOfEdit, PanelField<QString> field)
    {
        PanelBinding& binding = add<QString>(
            field, [edit] { return edit->toPlainText(); },
            [edit](const QString& text) { edit->setPlainText(text); });
        binding.mayHoldAnEdit = true;
        connect(edit, endOfEdit, this, [this, &binding] { storeIfEdited(binding); });
        return binding;
    }

    PanelBinding& check(QAbstractButton* box, PanelField<bool> field);
    PanelBinding& number(QSpinBox* box, PanelField<int> field);
    PanelBinding& number(QDoubleSpinBox* box, PanelField<double> field);

    /// The field is the index. A value outside the list shows no item, and stays until one is picked.
    PanelBinding& combo(QComboBox* combo, PanelField<int> index);
    /// One value for each item: `bind.combo(ui.cmbMode, action.mode, {0, 4, 1})`.
    template<class T>
    PanelBinding& combo(QComboBox* box, T& field, const std::vector<std::type_identity_t<T>>& values)
    {
        return combo(box, indexAmong(field, values));
    }

    /// The field is the position of the checked button. The buttons become exclusive, wherever they stand.
    PanelBinding& radios(const std::vector<QAbstractButton*>& buttons, PanelField<int> index);
    /// One value for each button: `bind.radios({ui.rbAll, ui.rbSome}, action.writeAllRows, {true, false})`.
    template<class T>
    PanelBinding& radios(const std::vector<QAbstractButton*>& buttons, T& field,
                         const std::vector<std::type_identity_t<T>>& values)
    {
        return radios(buttons, indexAmong(field, values));
    }

    // A button that shows the choice and opens the host's column chooser on an input pin.
    PanelBinding& column(QAbstractButton* button, PanelField<QString> field, int pin = 0);
    PanelBinding& columns(QAbstractButton* button, PanelField<QStringList> field, int pin = 0);

    // A button that puts the name of a chosen file into a line edit, whose own binding stores it.
    void fileToRead(QAbstractButton* button, QLineEdit* edit, const QString& title, const QString& filter);
    void fileToWrite(QAbstractButton* button, QLineEdit* edit, const QString& title,
                     std::function<QString()> filter);

    /// `update` sets widgets from fields: now, and after every edit. What it does to widgets is no edit.
    void dependent(std::function<void()> update);
    void enabledWhen(const std::vector<QWidget*>& widgets, Condition condition);
    void visibleWhen(const std::vector<QWidget*>& widgets, Condition condition);
    /// `refill` runs now and at each `refreshDisplayOfProperties`, for what shows the graph's own lists.
    void onRefresh(std::function<void()> refill);
    /// `work` runs at the end of each `updatePropertiesFromDisplay`.
    void onApply(std::function<void()> work) { appliers.push_back(std::move(work)); }
    /// Shown once. `updatePropertiesFromDisplay` silently stores what the box then holds, clamped or not.
    void numberAtApply(QSpinBox* box, int& field);

    /// For a panel's own slot that has set fields: their widgets follow, and the host is told.
    void changed(Notify how);
    /// Nothing that `work` does to widgets is stored.
    void whileLoading(const std::function<void()>& work);

    /// Stores what is still being edited.
    void apply();
    /// Shows the fields that have changed behind their widgets.
    void refresh();

    QWidget* const panel;
    ActionItem& action;

private:
    template<class T>
    PanelBinding& add(PanelField<T> field, std::function<T()> getWidget,
                      std::function<void(const T&)> setWidget)
    {
        PanelBinding& binding = bindings.emplace_back();
        binding.getField = field.get;
        binding.setField = [set = field.set](const QVariant& value) { set(value.value<T>()); };
        binding.getWidget = getWidget;
        binding.setWidget = [setWidget](const QVariant& value) { setWidget(value.value<T>()); };
        binding.notification = byDefault;
        show(binding);
        return binding;
    }
    template<class Widget, class Signal>
    PanelBinding& storeAt(Widget* widget, Signal edited, PanelBinding& binding);
    template<class Choice>
    PanelBinding& chooser(QAbstractButton* button, PanelField<Choice> field, int pin);

    void show(PanelBinding& binding);
    void store(PanelBinding& binding, const QVariant& value);
    void storeIfEdited(PanelBinding& binding);
    void updateWidgets();

    const Notify byDefault;
    std::deque<PanelBinding> bindings;
    std::vector<std::function<void()>> dependents;
    std::vector<std::function<void()>> refills;
    std::vector<std::function<void()>> appliers;
    bool loading = false;
};

/// What a chooser button shows for a list of columns.
QString buttonText(const QStringList& names);

/// Makes the open list of a combo box at least that many font heights wide.
void setPopupWidth(QComboBox* combo, int fontHeights);

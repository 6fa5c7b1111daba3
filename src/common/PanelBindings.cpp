/*
 * Keeps the widgets of a panel and the fields of its action in step, in both directions. An edit
 * goes through store() into the field, runs the binding's consequence, and then changed() brings
 * the other widgets up to date before the host hears of it. In the other direction show() writes a
 * field to its widget and remembers both sides, so that a later difference tells which of them
 * moved. The shared flag `loading` marks changes made by the program, whose signals must not be
 * stored. Edits held back until then are stored by apply(), and refresh() picks up fields that
 * changed elsewhere.
 */
#include "common/PanelBindings.h"

#include "host/ActionItem.h"
#include "host/MainUI.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSpinBox>

namespace {

// A button takes a single '&' as the mark of a shortcut key, so each is doubled: "R&D" is set as
// "R&&D" and shows as "R&D".
QString buttonText(QString name)
{
    return name.replace('&', "&&");
}

} // namespace

QString buttonText(const QStringList& names)
{
    return buttonText(stringFromStringList(names, 50));
}

PanelBinding& PanelBinding::notify(Notify how)
{
    notification = how;
    return *this;
}

PanelBinding& PanelBinding::then(std::function<void()> work)
{
    consequence = std::move(work);
    return *this;
}

PanelBinding& PanelBinding::onlyOnChange()
{
    reportsEveryEdit = false;
    return *this;
}

PanelBinding& PanelBinding::deferred()
{
    isDeferred = mayHoldAnEdit = true;
    return *this;
}

// Setting `lastWidget` to the field's value makes a clamped widget look edited. With 500 in the
// field and a box that ends at 100, apply() finds 100 against 500 and stores 100. It relies on
// add() having shown the field already.
PanelBinding& PanelBinding::storesClamped()
{
    mayHoldAnEdit = true;
    lastWidget = lastField;
    return *this;
}

PanelBindings::PanelBindings(QWidget* panel, ActionItem& action, Notify byDefault)
    : panel(panel), action(action), byDefault(byDefault)
{
}

// The lambda may keep a reference to the binding because `bindings` is a deque, which leaves its
// elements in place when more are appended. The first display happens in add(), before this
// connects, so it stores nothing.
template<class Widget, class Signal>
PanelBinding& PanelBindings::storeAt(Widget* widget, Signal edited, PanelBinding& binding)
{
    connect(widget, edited, this, [this, &binding] {
        if (loading)
            return;
        // An invalid QVariant differs from whatever the widget returns, so apply() will store the
        // value.
        if (binding.isDeferred)
            binding.lastWidget.clear();
        else
            store(binding, binding.getWidget());
    });
    return binding;
}

PanelBinding& PanelBindings::text(QLineEdit* edit, PanelField<QString> field)
{
    // Qt's default limit of 32767 characters would cut a longer text when it is shown.
    edit->setMaxLength(INT_MAX);
    return storeAt(edit, &QLineEdit::textChanged,
                   add<QString>(field, std::bind_front(&QLineEdit::text, edit), [edit](const QString& text) {
                       edit->setText(text);
                       // Shows the start of a long text, where setText() leaves the cursor at the
                       // end.
                       edit->setCursorPosition(0);
                   }));
}

PanelBinding& PanelBindings::text(QComboBox* combo, PanelField<QString> field)
{
    return storeAt(
        combo, &QComboBox::editTextChanged,
        add<QString>(field, std::bind_front(&QComboBox::currentText, combo), [combo](const QString& text) {
            // The index goes first, as setting it also replaces the edit text. A text that is not
            // in the list gives index -1, and the next line still shows it.
            combo->setCurrentIndex(combo->findText(text));
            combo->setEditText(text);
        }));
}

// `clicked` comes from the user alone: setChecked() does not emit it.
PanelBinding& PanelBindings::check(QAbstractButton* box, PanelField<bool> field)
{
    return storeAt(box, &QAbstractButton::clicked,
                   add<bool>(field, std::bind_front(&QAbstractButton::isChecked, box),
                             std::bind_front(&QAbstractButton::setChecked, box)));
}

PanelBinding& PanelBindings::number(QSpinBox* box, PanelField<int> field)
{
    return storeAt(
        box, qOverload<int>(&QSpinBox::valueChanged),
        add<int>(field, std::bind_front(&QSpinBox::value, box), std::bind_front(&QSpinBox::setValue, box)));
}

PanelBinding& PanelBindings::number(QDoubleSpinBox* box, PanelField<double> field)
{
    return storeAt(box, qOverload<double>(&QDoubleSpinBox::valueChanged),
                   add<double>(field, std::bind_front(&QDoubleSpinBox::value, box),
                               std::bind_front(&QDoubleSpinBox::setValue, box)));
}

PanelBinding& PanelBindings::combo(QComboBox* combo, PanelField<int> index)
{
    return storeAt(combo, qOverload<int>(&QComboBox::currentIndexChanged),
                   add<int>(index, std::bind_front(&QComboBox::currentIndex, combo),
                            std::bind_front(&QComboBox::setCurrentIndex, combo)));
}

PanelBinding& PanelBindings::radios(const std::vector<QAbstractButton*>& buttons, PanelField<int> index)
{
    auto* group = new QButtonGroup(this);
    // The size is taken before the button is added, so the ids run 0, 1, 2 in the order given and
    // checkedId() is the position, or -1 with none checked.
    for (QAbstractButton* button : buttons)
        group->addButton(button, group->buttons().size());
    PanelBinding& binding =
        add<int>(index, std::bind_front(&QButtonGroup::checkedId, group), [group](int checked) {
            // An exclusive group would not let go of its last checked button.
            group->setExclusive(false);
            for (QAbstractButton* button : group->buttons())
                button->setChecked(false);
            group->setExclusive(true);
            if (QAbstractButton* button = group->button(checked))
                button->setChecked(true);
        });
    binding.reportsEveryEdit = true;
    return storeAt(group, &QButtonGroup::idClicked, binding);
}

template<class Choice>
PanelBinding& PanelBindings::chooser(QAbstractButton* button, PanelField<Choice> field, int pin)
{
    // The button's label is escaped and may be shortened, so it can't be read back. The field
    // itself stands in for the widget's value.
    PanelBinding& binding = add<Choice>(
        field, field.get, [button](const Choice& choice) { button->setText(buttonText(choice)); });
    binding.reportsEveryEdit = true;
    connect(button, &QAbstractButton::clicked, this, [this, &binding, field, pin] {
        bool ok = false;
        const Choice choice =
            MainUI::selectColumn(panel, MainUI::editedGraph(), field.get(), pin, &action, &ok);
        // A choice that was not confirmed leaves field and label as they were.
        if (!ok)
            return;
        store(binding, choice);
        // store() has already recorded the new field value, so updateWidgets() sees no difference
        // and would leave the old label.
        show(binding);
    });
    return binding;
}

PanelBinding& PanelBindings::column(QAbstractButton* button, PanelField<QString> field, int pin)
{
    return chooser(button, field, pin);
}

PanelBinding& PanelBindings::columns(QAbstractButton* button, PanelField<QStringList> field, int pin)
{
    return chooser(button, field, pin);
}

// The chosen name reaches the field through the edit's own textChanged signal. Cancelling the
// dialog gives an empty name and changes nothing.
void PanelBindings::fileToRead(QAbstractButton* button, QLineEdit* edit, const QString& title,
                               const QString& filter)
{
    connect(button, &QAbstractButton::clicked, this, [this, edit, title, filter] {
        GlobalParameters& graph = *action.globalParameters;
        const QString start = edit->text().isEmpty() ? graph.dataDirRead() : action.expandFile(edit->text());
        if (const QString file = QFileDialog::getOpenFileName(panel, title, start, filter); !file.isEmpty()) {
            graph.setDataDirRead(file);
            edit->setText(graph.contractFile(file));
        }
    });
}

// Works as fileToRead() does, but with the directory for writing, and asks for the filter at each
// click, so that it can follow the current fields.
void PanelBindings::fileToWrite(QAbstractButton* button, QLineEdit* edit, const QString& title,
                                std::function<QString()> filter)
{
    connect(button, &QAbstractButton::clicked, this, [this, edit, title, filter] {
        GlobalParameters& graph = *action.globalParameters;
        const QString start = edit->text().isEmpty() ? graph.dataDirWrite() : action.expandFile(edit->text());
        if (const QString file = QFileDialog::getSaveFileName(panel, title, start, filter());
            !file.isEmpty()) {
            graph.setDataDirWrite(file);
            edit->setText(graph.contractFile(file));
        }
    });
}

void PanelBindings::dependent(std::function<void()> update)
{
    whileLoading(dependents.emplace_back(std::move(update)));
}

void PanelBindings::enabledWhen(const std::vector<QWidget*>& widgets, Condition condition)
{
    dependent([=] {
        for (QWidget* widget : widgets)
            widget->setEnabled(condition());
    });
}

void PanelBindings::visibleWhen(const std::vector<QWidget*>& widgets, Condition condition)
{
    dependent([=] {
        for (QWidget* widget : widgets)
            widget->setVisible(condition());
    });
}

void PanelBindings::onRefresh(std::function<void()> refill)
{
    whileLoading(refills.emplace_back(std::move(refill)));
}

// No signal is connected, so the field keeps its value until apply(). It is held by reference and
// must outlive these bindings.
void PanelBindings::numberAtApply(QSpinBox* box, int& field)
{
    box->setValue(field);
    onApply([box, &field] { field = box->value(); });
}

// The widgets are updated even for Notify::Nothing, and before the host is called, so that it
// finds the panel consistent.
void PanelBindings::changed(Notify how)
{
    updateWidgets();
    if (how == Notify::Properties)
        MainUI::propertiesChanged();
    else if (how == Notify::Document)
        MainUI::documentWasModified();
}

void PanelBindings::whileLoading(const std::function<void()>& work)
{
    // Restores the previous value rather than false, so that a nested call, such as show() within
    // a dependent, does not end the outer one's protection.
    const QScopedValueRollback guard(loading, true);
    work();
}

void PanelBindings::apply()
{
    for (PanelBinding& binding : bindings)
        if (binding.mayHoldAnEdit && binding.getWidget() != binding.lastWidget)
            store(binding, binding.getWidget());
    // These come last, so they see the fields with the held edits already stored.
    for (const auto& work : appliers)
        work();
}

void PanelBindings::refresh()
{
    for (const auto& refill : refills)
        whileLoading(refill);
    updateWidgets();
}

// Reads the widget back after setting it, as it may have altered the value. A field of 500 in a
// box that ends at 100 leaves 500 and 100 as the agreed pair, and the 100 does not count as an
// edit.
void PanelBindings::show(PanelBinding& binding)
{
    binding.lastField = binding.getField();
    whileLoading([&] { binding.setWidget(binding.lastField); });
    binding.lastWidget = binding.getWidget();
}

void PanelBindings::store(PanelBinding& binding, const QVariant& value)
{
    const QVariant before = binding.getField();
    binding.setField(value);
    // Read back, as a setter may ignore or change the value: indexAmong() drops an index outside
    // its list.
    binding.lastField = binding.getField();
    binding.lastWidget = value;
    if (binding.lastField == before && !binding.reportsEveryEdit)
        return;
    // Runs before changed(), whose updateWidgets() then shows the fields it has set.
    if (binding.consequence)
        binding.consequence();
    changed(binding.notification);
}

// Leaving an editor without a change stores nothing, and a deferred binding waits for apply().
void PanelBindings::storeIfEdited(PanelBinding& binding)
{
    if (!loading && !binding.isDeferred && binding.getWidget() != binding.lastWidget)
        store(binding, binding.getWidget());
}

void PanelBindings::updateWidgets()
{
    // The dependents first: they may set the range within which a value is then shown.
    for (const auto& update : dependents)
        whileLoading(update);
    // Only fields that differ from what was last shown are written, so the widget being typed in
    // keeps its cursor.
    for (PanelBinding& binding : bindings)
        if (binding.getField() != binding.lastField)
            show(binding);
}

// The selector matches only the open list, so the closed box keeps its width. The call replaces
// any style sheet set on the combo box before.
void setPopupWidth(QComboBox* combo, int fontHeights)
{
    combo->setStyleSheet(
        QString("QComboBox QAbstractItemView { min-width: %1px; }").arg(fontHeights * MainUI::pixelSize()));
}

// Both forms of MainUI::selectColumn.

#include "host/ActionItem.h"
#include "host/EngineRunner.h"
#include "host/MainUI.h"
#include "ui_ColumnChooser.h"

#include <QApplication>
#include <QEventLoop>

namespace {

/// The columns of a pin, or why they are not known.
struct PinColumns {
    // Filled only when `problem` is empty.
    QStringList names;
    QString problem;
};

class PinProbe : public EngineRunner {
public:
    // Starts the run and waits in a nested event loop until `runFinished` quits it, so the result
    // can be read as soon as the constructor returns.
    PinProbe(ActionItem& action, int pin)
    {
        run(pin, &action, InputPin, true);
        // Without the run's dialog in front, a click could take the calling panel away.
        loop.exec(QApplication::activeModalWidget() ? QEventLoop::AllEvents
                                                    : QEventLoop::ExcludeUserInputEvents);
    }

private:
    void runFinished() override { loop.quit(); }

    QEventLoop loop;
};

// Every early return leaves `description` untouched; it is filled only after a successful run. A
// problem does not stop the dialog, since the user can still type a name.
PinColumns findColumns(const Graph* graph, ActionItem& action, int pin, PinOutMetaData* description)
{
    // Without a graph the pin is treated as one without a wire.
    ActionItem* source = graph ? action.getActionItemOnInPin(pin) : nullptr;
    if (!source)
        return {{}, QString("Nothing is wired to input pin %1.").arg(pin)};
    // Finding the columns means running the actions before the pin, so this must be tested before
    // the probe starts.
    if (const QString sideEffects = sideEffectsUpTo(*source); !sideEffects.isEmpty())
        return {{}, sideEffects + " It was not run, so the columns are not known."};
    const PinProbe probe(action, pin);
    if (!probe.succeeded)
        return {{}, "The run that finds the columns failed or was stopped: see the log."};
    if (description)
        description->copyFrom(probe.metaData);
    return {probe.metaData.names, probe.metaData.names.isEmpty() ? "The input has no columns." : ""};
}

// Holds what both dialogs share: the form, and the notice that replaces a known list of columns.
// With a problem the focus goes to the name field, as typing is then the way to choose.
class ColumnChooser : public QDialog {
protected:
    ColumnChooser(QWidget* parent, const PinColumns& columns) : QDialog(parent)
    {
        ui.setupUi(this);
        ui.lblProblem->setText(columns.problem + " Type the name below.");
        ui.lblProblem->setVisible(!columns.problem.isEmpty());
        if (!columns.problem.isEmpty())
            ui.leName->setFocus();
    }

    Ui::ColumnChooser ui;
};

// The name field holds the answer and the list only helps to fill it, so a name that is not in the
// list can be chosen too.
class SingleChooser : public ColumnChooser {
public:
    SingleChooser(QWidget* parent, const PinColumns& columns, const QString& current)
        : ColumnChooser(parent, columns)
    {
        setWindowTitle("Select a Column");
        for (QWidget* button : {ui.pbAdd, ui.pbAll, ui.pbNone})
            button->hide();
        ui.lwColumns->addItems(columns.names);
        // An unknown name has index -1, which selects no row; the name still appears in the field
        // below.
        ui.lwColumns->setCurrentRow(columns.names.indexOf(current));
        ui.leName->setText(current);
        // An empty selection leaves the field alone. This matters because typing clears the
        // selection, which must not erase the typed text.
        connect(ui.lwColumns, &QListWidget::itemSelectionChanged, this, [this] {
            for (const QListWidgetItem* item : ui.lwColumns->selectedItems())
                ui.leName->setText(item->text());
        });
        // `textEdited` comes from the user's typing, not from `setText`, so picking a row does not
        // clear its own selection.
        connect(ui.leName, &QLineEdit::textEdited, ui.lwColumns, &QListWidget::clearSelection);
        connect(ui.lwColumns, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }

    QString choice() const { return ui.leName->text(); }
};

/// The chosen columns come first, in their order, which dragging changes.
class ListChooser : public ColumnChooser {
public:
    ListChooser(QWidget* parent, const PinColumns& columns, const QStringList& current)
        : ColumnChooser(parent, columns)
    {
        setWindowTitle("Select Columns");
        ui.lwColumns->setDragDropMode(QAbstractItemView::InternalMove);
        // With c and a chosen and the input columns a, b, c, the list becomes c, a, b, with b
        // unchecked. A chosen name that the input lacks stays in the list, checked.
        for (const QString& name : current)
            itemOf(name).setCheckState(Qt::Checked);
        // Names already listed are found again, so they keep their check mark and place.
        for (const QString& name : columns.names)
            itemOf(name);
        connect(ui.pbAll, &QPushButton::clicked, this, [this] { setAll(Qt::Checked); });
        connect(ui.pbNone, &QPushButton::clicked, this, [this] { setAll(Qt::Unchecked); });
        connect(ui.pbAdd, &QPushButton::clicked, this, &ListChooser::addTypedName);
        // A name still in the field when the dialog is accepted counts as chosen. The signal comes
        // before `exec` returns, so `choice` sees it.
        connect(this, &QDialog::accepted, this, &ListChooser::addTypedName);
    }

    QStringList choice() const
    {
        QStringList names;
        // Reads the rows of the widget rather than `items`, since only the widget knows the order
        // after dragging.
        for (int row = 0; row < ui.lwColumns->count(); ++row)
            if (const QListWidgetItem* item = ui.lwColumns->item(row); item->checkState() == Qt::Checked)
                names.append(item->text());
        return names;
    }

private:
    // Finds the item of a name or appends a new unchecked one, so a name appears once however
    // often it is asked for.
    QListWidgetItem& itemOf(const QString& name)
    {
        // A reference to the slot in the hash, null for a new name, so the assignment below also
        // records the item. The list widget owns it.
        QListWidgetItem*& item = items[name];
        if (!item) {
            item = new QListWidgetItem(name, ui.lwColumns);
            item->setCheckState(Qt::Unchecked);
        }
        return *item;
    }

    void setAll(Qt::CheckState state)
    {
        // Includes names that were typed in.
        for (QListWidgetItem* item : std::as_const(items))
            item->setCheckState(state);
    }

    void addTypedName()
    {
        if (ui.leName->text().isEmpty())
            return;
        QListWidgetItem& item = itemOf(ui.leName->text());
        // Typing a name that is already listed just checks it.
        item.setCheckState(Qt::Checked);
        ui.lwColumns->scrollToItem(&item);
        ui.leName->clear();
    }

    QHash<QString, QListWidgetItem*> items;
};

// Shows either dialog; the chooser type decides whether the choice is one name or a list.
template<class Chooser, class Choice>
Choice ask(QWidget* parent, const PinColumns& columns, const Choice& current, bool* ok)
{
    Chooser chooser(parent, columns, current);
    *ok = chooser.exec() == QDialog::Accepted;
    // On cancel the caller gets its current value back, without edits made in the dialog.
    return *ok ? chooser.choice() : current;
}

} // namespace

QString MainUI::selectColumn(QWidget* parent, Graph* graph, const QString& current, int pin,
                             ActionItem* action, bool* ok, PinOutMetaData* description)
{
    // The probing run is over before the dialog is built, as its result is an argument.
    return ask<SingleChooser>(parent, findColumns(graph, *action, pin, description), current, ok);
}

QStringList MainUI::selectColumn(QWidget* parent, Graph* graph, const QStringList& current, int pin,
                                 ActionItem* action, bool* ok, PinOutMetaData* description)
{
    return ask<ListChooser>(parent, findColumns(graph, *action, pin, description), current, ok);
}

/*
 * Edits the settings of an action that inserts, updates or deletes database rows. The constructor
 * binds the fields to the action. The operation and the choice between automatic and handwritten
 * SQL then determine which other settings apply: dropUnusedKeys removes keys from the data, while
 * showOperation adjusts the controls. The order in bindOperation matters, as stale keys are
 * dropped before the key chooser is bound.
 */
#include "common/ConnectorPanel.h"
#include "editors/SqlHighlighter.h"
#include "odbc/ActionUpsertODBC.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "ui_Interface_actionUpsertODBC.h"

namespace {

using Action = ActionUpsertODBC;

// The style sheet fixes the background colour, so it has to be changed together with the enabled
// state for the button to look disabled.
void enableChooser(QPushButton* button, bool enabled)
{
    button->setEnabled(enabled);
    button->setStyleSheet(
        QString("QPushButton { background-color: %1; }").arg(enabled ? "#FFFFFF" : "#DDDDDD"));
}

} // namespace

class Interface_actionUpsertODBC : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_actionUpsertODBC(QWidget* parent, ActionUpsertODBC& action)
        : ConnectorPanel(parent, action, Notify::Document), action(action)
    {
        ui.setupUi(this);
        ui.groupBox->bindTo(bind, LinkGroup::ODBC, action.odbcname);
        bind.text(ui.leTable, action.table).deferred().notify(Notify::Nothing);
        bindOperation();
        // The box is the opposite of the stored flag: ticked means that passThroughAll is false.
        bind.check(ui.cbOnlyCommited, inverted(action.passThroughAll)).notify(Notify::Properties);

        ui.commitOptions->bindTo(bind, action.rowSetBufferSize, action.commitInterval);
        bind.combo(ui.cmbCharEncoding, action.charEncoding);
        bind.text(ui.leStatusColName, action.statusName).notify(Notify::Properties);
        ui.groupBox_5->bindTo(bind, action.quote, action.allowStrangeChars);
        ui.groupBox_4->bindTo(bind, action.writeAllRows, action.testCol, action.testValue);
        bind.text(ui.leTop11, action.top1);
        bind.text(ui.leTop12, action.top2);
        bind.check(ui.cbCheckMeta, action.checkMeta).deferred().notify(Notify::Nothing);
        bindStatements();
    }

private slots:
    void on_pbSelectTable_clicked()
    {
        if (runSqlWizard(this, action.odbcname, action.table, action.globalParameters, true)) {
            // The wizard writes to the action, so the box is set by hand to hold the same name.
            ui.leTable->setText(action.table);
            bind.changed(Notify::Document);
        }
    }

    void on_pbSQLDefault_clicked()
    {
        // Replaces the handwritten statement with one built from the columns in updateCols.
        action.SQL = action.buildUpsertSQL(action.updateCols);
        bind.changed(Notify::Properties);
    }

private:
    void bindOperation()
    {
        dropUnusedKeys();
        bind.radios({ui.rbInsert, ui.rbUpdate, ui.rbDelete, ui.rbUpdateElseInsert},
                    indexOrFirst(action.operation,
                                 {Action::Insert, Action::Update, Action::Delete, Action::Replace}))
            .then([this] { dropUnusedKeys(); })
            .notify(Notify::Nothing);
        bind.columns(ui.pbPrimaryKeys, action.keyCols).notify(Notify::Nothing);
        bind.radios({ui.rbInsertAll, ui.rbInsertUD}, action.writeAllColumns, {true, false});
        bind.columns(ui.pbColumnsToUpdate, action.updateCols).notify(Notify::Nothing);
        bind.dependent([this] { showOperation(); });
    }

    // Insert and Replace work without keys, so a list left from Update or Delete is cleared and
    // the change announced. A repeated call finds the list empty and does nothing, which keeps it
    // from announcing twice.
    void dropUnusedKeys()
    {
        const bool isKeyless = action.operation == Action::Insert || action.operation == Action::Replace;
        if (isKeyless && !action.keyCols.isEmpty()) {
            action.keyCols.clear();
            propertiesChanged();
        }
    }

    void showOperation()
    {
        const bool writesColumns = action.operation != Action::Delete;
        enableChooser(ui.pbPrimaryKeys, action.usesKeys());
        enableChooser(ui.pbColumnsToUpdate, writesColumns);
        ui.rbInsertUD->setEnabled(writesColumns);
        // Writing all columns is offered just for automatic SQL, in step with bindStatements,
        // which clears the flag for handwritten SQL.
        ui.rbInsertAll->setEnabled(writesColumns && action.autoSQL);
        // The list is indexed by the number of the operation, so it must follow the order of those
        // values: 1 and 2 both give "Update", 3 gives "Delete". A number outside the list gives an
        // empty string, and the options keep their previous wording.
        if (const QString verb = QStringList{"Insert", "Update", "Update", "Delete"}.value(action.operation);
            !verb.isEmpty())
            ui.commitOptions->showOperation(verb);
    }

    void bindStatements()
    {
        // Switching to handwritten SQL clears writeAllColumns. Switching back does not set it
        // again, since the &= can clear the flag but not raise it.
        bind.combo(ui.cmbSQLMode, action.autoSQL, {true, false})
            .then([this] { action.writeAllColumns &= action.autoSQL; })
            .notify(Notify::Properties);
        bind.visibleWhen({ui.pteSQL, ui.pbSQLDefault}, [this] { return !action.autoSQL; });
        new SqlHighlighter(ui.pteSQL->document());
        bind.editor(ui.pteSQL, &KPlainTextEdit::editingFinished, action.SQL).notify(Notify::Properties);
        bind.editor(ui.pteSQLInit, &KPlainTextEdit::editingFinished, action.SQLInit)
            .notify(Notify::Properties);
        bind.editor(ui.pteSQLClose, &KPlainTextEdit::editingFinished, action.SQLClose);
    }

    ActionUpsertODBC& action;
    Ui::Interface_actionUpsertODBCClass ui;
};

UpdateClassWidget* ActionUpsertODBC::createInterface(QWidget* parent)
{
    return new Interface_actionUpsertODBC(parent, *this);
}

#include "Interface_actionUpsertODBC.moc"

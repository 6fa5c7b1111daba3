#include "common/ConnectorPanel.h"
#include "oledb/ActionUpsertOleDB.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "ui_Interface_actionUpsertOleDB.h"

#include <QScrollBar>

class Interface_actionUpsertOleDB : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_actionUpsertOleDB(QWidget* parent, ActionUpsertOleDB& action)
        : ConnectorPanel(parent, action, Notify::Document), action(action)
    {
        ui.setupUi(this);
        renameChild(ui.groupBox, "label_6", "label_10");
        ui.groupBox->bindTo(bind, LinkGroup::OleDB, action.oledbName);
        bind.text(ui.leTable, action.table).deferred().notify(Notify::Nothing);
        bindOperation();

        bindCommits();
        bind.numberAtApply(ui.sbMinColSize, action.minColSize);
        bindErrors();
        bind.text(ui.leTop11, action.top1);
        bind.text(ui.leTop12, action.top2);
        ui.groupBox_4->bindTo(bind, action.writeAllRows, action.testCol, action.testValue);
        ui.groupBox_5->bindTo(bind, action.quote, action.allowStrangeChars);
        ui.cbCheckMeta->setChecked(action.checkMeta);

        // Without a horizontal scroll bar, what does not fit would be out of reach.
        ui.scrollArea_2->setMinimumWidth(ui.scrollAreaWidgetContents_2->minimumSizeHint().width() +
                                         ui.scrollArea_2->verticalScrollBar()->sizeHint().width());
    }

private slots:
    void on_pbSelectTable_clicked()
    {
        if (runSqlWizard(this, "OleDB:" + action.oledbName, action.table, action.globalParameters, true)) {
            ui.leTable->setText(action.table);
            bind.changed(Notify::Document);
        }
    }

private:
    using Action = ActionUpsertOleDB;

    void bindOperation()
    {
        bind.radios({ui.rbInsert, ui.rbInsert2, ui.rbUpdate, ui.rbDelete},
                    indexOrFirst(action.operation,
                                 {Action::RowsetInsert, Action::Insert, Action::Update, Action::Delete}))
            .notify(Notify::Nothing);
        bind.columns(ui.pbPrimaryKeys, action.keyCols).notify(Notify::Nothing);
        bind.columns(ui.pbColumnsToUpdate, action.updateCols).notify(Notify::Nothing);
        bind.radios({ui.rbInsertAll, ui.rbInsertUD}, action.writeAllColumns, {true, false});
        bind.dependent([this] {
            const QString verb = QStringList{"Insert", "Insert", "Update", "Delete"}.value(action.operation);
            if (verb.isEmpty())
                return;
            ui.commitOptions->showOperation(verb);
            ui.lblPK->setVisible(action.usesKeys());
            ui.pbPrimaryKeys->setVisible(action.usesKeys());
            ui.gbInsert->setVisible(action.operation != Action::Delete);
        });
    }

    void bindCommits()
    {
        if (action.commitInterval > 0 && action.commitInterval < action.rowSetBufferSize) {
            action.commitInterval = action.rowSetBufferSize;
            MainUI::documentWasModified();
        }
        ui.commitOptions->bindTo(bind, action.rowSetBufferSize, action.commitInterval);
        ui.commitOptions->bindIsolation(bind, action.isolationLevel);
    }

    void bindErrors()
    {
        bind.text(ui.leStatusColName, action.statusName).notify(Notify::Properties);
        setPopupWidth(ui.cmbStatusMode, 40);
        bind.combo(ui.cmbStatusMode, action.statusMode).notify(Notify::Properties);
        bind.visibleWhen({ui.cmbStatusMode}, [this] { return action.isBulkStatementMode(); });
        bind.visibleWhen({ui.cmbStatusMode2}, [this] { return !action.isBulkStatementMode(); });
        bind.combo(ui.cmbError, action.errorMode);
        bind.check(ui.cbWritable, action.ignoreROFlag);
    }

    ActionUpsertOleDB& action;
    Ui::Interface_actionUpsertOleDB ui;
};

UpdateClassWidget* ActionUpsertOleDB::createInterface(QWidget* parent)
{
    return new Interface_actionUpsertOleDB(parent, *this);
}

#include "Interface_actionUpsertOleDB.moc"

#include "connections/OleDBConnection.h"
#include "oledb/ActionOleDB.h"
#include "oledb/panels/OleDBReaderPanel.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "ui_Interface_actionReadOleDB2.h"

class Interface_actionReadOleDB2 : public OleDBReaderPanel {
    Q_OBJECT

public:
    Interface_actionReadOleDB2(QWidget* parent, ActionOleDB2& action)
        : OleDBReaderPanel(parent, action, "ReadOleDB2"), action(action)
    {
        ui.setupUi(this);
        renameChild(ui.groupBox, "label_6", "label_8");
        ui.groupBox->bindTo(bind, LinkGroup::OleDB, action.oledbName);
        bindJob(ui.cbFieldType, ui.stackedWidget, ui.pbSelectTable);
        bind.visibleWhen({ui.pbSelectTable}, [&action] { return action.job == OleDBReader::ReadTable; });
        bind.visibleWhen({ui.pbWizard}, [&action] { return action.job == OleDBReader::ReadQuery; });
        ui.settings->bindTo(bind, action, 999'999'999, 1'000'000);

        // This panel reports every move away from the form's first job, the one at its opening too.
        if (ui.cbFieldType->currentIndex() > 0) {
            MainUI::invalidate();
            propertiesChanged();
        }
    }

private slots:
    void on_pbWizard_clicked()
    {
        if (runSqlWizard(this, "OleDB:" + action.oledbName, action.query, action.globalParameters, false))
            bind.changed(Notify::Properties);
    }

private:
    bool openSession(ComPtr<IOpenRowset>& session) override
    {
        return openOleDBConnection(action.oledbName, action.globalParameters, session, label);
    }

    ActionOleDB2& action;
    Ui::Interface_actionReadOleDB2 ui;
};

UpdateClassWidget* ActionOleDB2::createInterface(QWidget* parent)
{
    return new Interface_actionReadOleDB2(parent, *this);
}

#include "Interface_actionReadOleDB2.moc"

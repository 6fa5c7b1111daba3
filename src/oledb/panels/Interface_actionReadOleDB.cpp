#include "connections/OleDBConnection.h"
#include "oledb/ActionOleDB.h"
#include "oledb/panels/OleDBReaderPanel.h"
#include "ui_Interface_actionReadOleDB.h"

class Interface_actionReadOleDB : public OleDBReaderPanel {
    Q_OBJECT

public:
    Interface_actionReadOleDB(QWidget* parent, ActionOleDB& action)
        : OleDBReaderPanel(parent, action, "ReadOleDB"), action(action)
    {
        ui.setupUi(this);
        bind.editor(ui.pteConnectionString, &QPlainTextEdit::textChanged, action.connection);
        bindJob(ui.cbFieldType, ui.stackedWidget, ui.pbSelectTable);
        ui.settings->bindTo(bind, action, 5000, 10'000);
    }

private slots:
    void on_pbWizard_clicked()
    {
        if (const QString text = promptOleDBConnectionString(label); !text.isEmpty())
            ui.pteConnectionString->setPlainText(text);
    }

private:
    bool openSession(ComPtr<IOpenRowset>& session) override
    {
        return openOleDBConnectionString(action.connection, action.globalParameters, session, label);
    }

    ActionOleDB& action;
    Ui::Interface_actionReadOleDBClass ui;
};

UpdateClassWidget* ActionOleDB::createInterface(QWidget* parent)
{
    return new Interface_actionReadOleDB(parent, *this);
}

#include "Interface_actionReadOleDB.moc"

#include "connections/OleDBConnection.h"
#include "host/Secrets.h"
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
        // The box shows the string with its passwords masked; the action keeps them.
        ui.pteConnectionString->setPlainText(withPasswordsMasked(action.connection));
        connect(ui.pteConnectionString, &QPlainTextEdit::textChanged, this, [this] {
            store(withPasswordsRestored(ui.pteConnectionString->toPlainText(), this->action.connection));
        });
        bindJob(ui.cbFieldType, ui.stackedWidget, ui.pbSelectTable);
        ui.settings->bindTo(bind, action, 5000, 10'000);
    }

private slots:
    void on_pbWizard_clicked()
    {
        const QString text = promptOleDBConnectionString(label);
        if (text.isEmpty())
            return;
        // Stored before it is shown, so that its masks stand for its own passwords.
        const bool isNew = text != action.connection;
        action.connection = text;
        ui.pteConnectionString->setPlainText(withPasswordsMasked(text));
        if (isNew)
            bind.changed(Notify::Properties);
    }

private:
    void store(const QString& connection)
    {
        if (connection == action.connection)
            return;
        action.connection = connection;
        bind.changed(Notify::Properties);
    }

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

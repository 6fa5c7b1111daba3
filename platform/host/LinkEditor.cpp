// MainUI::editODBCConnection and MainUI::editOleDBConnection.

#include "host/GlobalParameters.h"
#include "host/MainUI.h"
#include "host/Secrets.h"
#include "ui_LinkEditor.h"

#include <QMessageBox>

namespace {

/// Edits a copy of the links.
class LinkEditor : public QDialog {
public:
    enum Kind { Odbc, OleDb };

    LinkEditor(QWidget* parent, Kind kind, const ConnectionList& original) : QDialog(parent), list(original)
    {
        ui.setupUi(this);
        setWindowTitle(kind == Odbc ? "ODBC Connections" : "OLE DB Connections");
        ui.gbDataSource->setVisible(kind == Odbc);
        ui.leConnectionString->setPlaceholderText(kind == Odbc
                                                      ? "Driver={PostgreSQL Unicode};Server=...;Database=..."
                                                      : "Provider=MSDASQL;Driver={SQLite3};Database=...");
        ui.sbAttempts->setValue(int(list.attempts));
        ui.sbSeconds->setValue(list.secondsBetweenAttempts);
        for (const ConnectionLink& link : std::as_const(list.links))
            ui.lwLinks->addItem(link.name);
        ui.lwLinks->setCurrentRow(0);
        showLink();
        connectWidgets();
    }

    int currentIndex() const { return ui.lwLinks->currentRow(); }

    void accept() override
    {
        for (int i = 0; i < list.links.size(); ++i) {
            if (list.links[i].name.isEmpty() || list.indexOf(list.links[i].name) != i) {
                ui.lwLinks->setCurrentRow(i);
                QMessageBox::warning(this, windowTitle(), "Each connection needs a name of its own.");
                return;
            }
        }
        list.attempts = ui.sbAttempts->value();
        list.secondsBetweenAttempts = ui.sbSeconds->value();
        QDialog::accept();
    }

    ConnectionList list;

private:
    void connectWidgets()
    {
        connect(ui.lwLinks, &QListWidget::currentRowChanged, this, &LinkEditor::showLink);
        connect(ui.pbAdd, &QPushButton::clicked, this, &LinkEditor::addLink);
        connect(ui.pbRemove, &QPushButton::clicked, this, &LinkEditor::removeLink);
        for (QLineEdit* edit : {ui.leName, ui.leConnectionString, ui.leDsn, ui.leUser, ui.lePassword})
            connect(edit, &QLineEdit::textEdited, this, &LinkEditor::storeLink);
        connect(ui.cbSendPassword, &QCheckBox::clicked, this, &LinkEditor::storeLink);
        connect(ui.lePassword, &QLineEdit::textEdited, this, [this](const QString& password) {
            ui.cbSendPassword->setChecked(!password.isEmpty());
            storeLink();
        });
        connect(ui.leConnectionString, &QLineEdit::editingFinished, this, &LinkEditor::showLink);
    }

    void showLink()
    {
        const ConnectionLink link = list.links.value(currentIndex());
        ui.wLink->setEnabled(currentIndex() >= 0);
        ui.pbRemove->setEnabled(currentIndex() >= 0);
        ui.leName->setText(link.name);
        shownString = link.connectionString;
        ui.leConnectionString->setText(withPasswordsMasked(shownString));
        ui.leConnectionString->setCursorPosition(0);
        ui.leDsn->setText(link.dsn);
        ui.leUser->setText(link.user);
        ui.lePassword->setText(link.password);
        ui.cbSendPassword->setChecked(link.sendPassword);
        ui.gbDataSource->setDisabled(link.useConnectionString);
    }

    void storeLink()
    {
        ConnectionLink& link = list.links[currentIndex()];
        link.name = ui.leName->text();
        link.connectionString = withPasswordsRestored(ui.leConnectionString->text(), shownString);
        link.useConnectionString = !link.connectionString.isEmpty();
        link.dsn = ui.leDsn->text();
        link.user = ui.leUser->text();
        link.password = ui.lePassword->text();
        link.sendPassword = ui.cbSendPassword->isChecked();
        ui.lwLinks->currentItem()->setText(link.name);
        ui.gbDataSource->setDisabled(link.useConnectionString);
    }

    void addLink()
    {
        ConnectionLink link;
        for (int number = 1; link.name.isEmpty() || list.indexOf(link.name) >= 0; ++number)
            link.name = "connection" + QString::number(number);
        list.links.append(link);
        ui.lwLinks->addItem(link.name);
        ui.lwLinks->setCurrentRow(list.links.size() - 1);
        ui.leName->setFocus();
        ui.leName->selectAll();
    }

    void removeLink()
    {
        const int index = currentIndex();
        delete ui.lwLinks->takeItem(index);
        list.links.remove(index);
        showLink();
    }

    Ui::LinkEditor ui;
    /// The connection string that the masks in its box stand for.
    QString shownString;
};

int editLinks(QWidget* parent, LinkEditor::Kind kind, ConnectionList& list)
{
    LinkEditor editor(parent, kind, list);
    if (editor.exec() != QDialog::Accepted)
        return -1;
    if (editor.list != list) {
        list = editor.list;
        MainUI::documentWasModified();
    }
    return editor.currentIndex();
}

} // namespace

int MainUI::editODBCConnection(QWidget* parent, GlobalParameters* parameters)
{
    return editLinks(parent, LinkEditor::Odbc, parameters->odbcLinks);
}

int MainUI::editOleDBConnection(QWidget* parent, GlobalParameters* parameters)
{
    return editLinks(parent, LinkEditor::OleDb, parameters->oleDBLinks);
}

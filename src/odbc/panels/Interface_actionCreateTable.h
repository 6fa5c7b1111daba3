/*
 * Declares the panel that edits an ActionCreateTable, whose fields it changes in place through a
 * reference. The slots generate, examine and apply. Their shared state lies in the action and in
 * runner, which links the start of an examination to metaRunFinished.
 */
#pragma once

#include "common/ConnectorPanel.h"
#include "odbc/panels/ManualDeclarationsModel.h"

#include <memory>
#include <optional>

// Defined in the source file. Deleting through a unique_ptr needs the complete type, which is why
// the destructor is defined there too.
class CreateTableMetaRunner;
class QPushButton;
namespace Ui {
class Interface_actionCreateTable;
}

/// Besides editing, it examines the input, and generates and executes the statement.
class Interface_actionCreateTable : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_actionCreateTable(QWidget* parent, ActionCreateTable& action);
    /// Stops a meta-data run that is under way.
    ~Interface_actionCreateTable() override;

    void userModeChanged() override;
    void metaRunFinished();

private slots:
    void on_pbManageODBC_clicked();
    void on_pbManageOleDB_clicked();
    void on_pbSelectTable_clicked();
    void on_pbAdd_clicked();
    void on_pbRemove_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_pbGetFromAllRows_clicked();
    void on_pbGenerateSQL_clicked();
    void on_pbDryRun_clicked();
    void on_pbApply1_clicked();
    void on_pbApply2_clicked() { on_pbApply1_clicked(); }

private:
    void bindLink();
    void bindMode();
    void bindColumns();
    void bindChooser(QPushButton* button, QStringList& columns);
    void bindStatement();
    void setUpDeclarations();

    void fillLinks();
    void selectEditedLink(int index, int firstOfItsKind);
    std::optional<QStringList> chooseColumns(const QStringList& current);
    bool refusesLocked(const QString& title);
    void regenerateSQL();
    void abandonMetaRun();

    ActionCreateTable& action;
    const std::unique_ptr<Ui::Interface_actionCreateTable> ui;
    ManualDeclarationsModel declarationsModel;
    // Null except during an examination, so it also serves as the flag that blocks a second run
    // and regeneration.
    std::unique_ptr<CreateTableMetaRunner> runner;
};

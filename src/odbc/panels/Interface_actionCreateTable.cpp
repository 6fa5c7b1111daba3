/*
 * Edits the settings of a table-creating action and derives its SQL statement from them. The
 * fields are bound to the action, which holds the state shared by the panel, the statement
 * generator and the meta-data run. A run started by on_pbGetFromAllRows_clicked ends in
 * metaRunFinished, which either marks or copies the result and calls regenerateSQL, or hands a
 * failure to abandonMetaRun. Two things hold regenerateSQL back: lockSQL, which protects a
 * statement from being overwritten, and a non-null runner, which means that a run is still under
 * way.
 */
#include "odbc/panels/Interface_actionCreateTable.h"

#include "editors/EnhancedTableDelegate.h"
#include "editors/ItemViews.h"
#include "host/EngineRunner.h"
#include "host/Icons.h"
#include "odbc/ActionCreateTable.h"
#include "panelgroups/LinkGroup.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "ui_Interface_actionCreateTable.h"

#include <QMessageBox>

using Action = ActionCreateTable;

// Passes the end of a run on to the panel. The panel owns the runner, so the reference stays valid
// for as long as the runner exists.
class CreateTableMetaRunner : public EngineRunner {
public:
    explicit CreateTableMetaRunner(Interface_actionCreateTable& panel) : panel(panel) {}

    void runFinished() override { panel.metaRunFinished(); }

private:
    Interface_actionCreateTable& panel;
};

Interface_actionCreateTable::Interface_actionCreateTable(QWidget* parent, ActionCreateTable& action)
    : ConnectorPanel(parent, action, Notify::Document), action(action),
      ui(std::make_unique<Ui::Interface_actionCreateTable>()), declarationsModel(action)
{
    ui->setupUi(this);
    bindLink();
    bind.text(ui->leTableName, action.tableName);
    bind.check(ui->cbDropTable, action.includeDropStatement);
    ui->groupBox_5->bindTo(bind, action.quote, action.allowStrangeChars);
    bindMode();
    bindColumns();
    setUpDeclarations();
    bindStatement();
    // Sets the initial state of the tab. The qualified name makes it plain that no override in a
    // subclass is called from a constructor.
    Interface_actionCreateTable::userModeChanged();
}

Interface_actionCreateTable::~Interface_actionCreateTable()
{
    // Without a run under way the gathered meta-data stays in the action, so that closing the
    // panel does not discard a finished examination.
    if (runner)
        abandonMetaRun();
}

void Interface_actionCreateTable::userModeChanged()
{
    ui->tabWidget->setTabEnabled(ui->tabWidget->indexOf(ui->tab_4), MainUI::userMode() == 1);
}

void Interface_actionCreateTable::bindLink()
{
    bind.onRefresh([this] { fillLinks(); });
    bind.combo(ui->cbODBCLink,
               {[this] { return ui->cbODBCLink->findData(action.odbcName); },
                [this](int index) { action.odbcName = ui->cbODBCLink->itemData(index).toString(); }})
        .notify(Notify::Properties);
}

/// An unknown link gives way to the first of its kind, or else to the first of all, with a warning.
void Interface_actionCreateTable::fillLinks()
{
    const GlobalParameters& graph = *action.globalParameters;
    QComboBox& combo = *ui->cbODBCLink;
    combo.clear();
    for (const ConnectionLink& link : graph.odbcLinks.links)
        combo.addItem("ODBC:" + link.name, link.name);
    // The prefix is part of the stored name and tells the two kinds apart: a link called Sales is
    // stored as "Sales" for ODBC and as "OleDB:Sales" for OleDB.
    for (const ConnectionLink& link : graph.oleDBLinks.links)
        combo.addItem("OleDB:" + link.name, "OleDB:" + link.name);
    const int index = combo.findData(action.odbcName);
    if (index >= 0)
        return combo.setCurrentIndex(index);
    // With no link to fall back on, the action keeps the name it has.
    if (combo.count() == 0)
        return warnOfMissingLink(action, "", action.odbcName);
    // OleDB entries follow the ODBC ones, so the first of them sits at the number of ODBC links:
    // with 3 ODBC and 2 OleDB links that is index 3.
    combo.setCurrentIndex(action.odbcName.startsWith("OleDB:") && !graph.oleDBLinks.links.isEmpty()
                              ? graph.odbcLinks.links.size()
                              : 0);
    // The warning comes before the assignment because it needs the old name as well as its
    // replacement.
    warnOfMissingLink(action, "", action.odbcName, combo.currentText());
    action.odbcName = combo.currentData().toString();
}

void Interface_actionCreateTable::on_pbManageODBC_clicked()
{
    selectEditedLink(MainUI::editODBCConnection(this, action.globalParameters), 0);
}

void Interface_actionCreateTable::on_pbManageOleDB_clicked()
{
    const int index = MainUI::editOleDBConnection(this, action.globalParameters);
    selectEditedLink(index, action.globalParameters->odbcLinks.links.size());
}

// The index counts within one kind of link, and firstOfItsKind shifts it to the position in the
// combined list: the second OleDB link after 3 ODBC links is 3 + 1 = 4. The refresh comes first
// because it refills the list. A negative index selects nothing new.
void Interface_actionCreateTable::selectEditedLink(int index, int firstOfItsKind)
{
    bind.refresh();
    if (index >= 0)
        ui->cbODBCLink->setCurrentIndex(firstOfItsKind + index);
}

void Interface_actionCreateTable::on_pbSelectTable_clicked()
{
    if (runSqlWizard(this, action.odbcName, action.tableName, action.globalParameters, true))
        bind.changed(Notify::Document);
}

void Interface_actionCreateTable::bindMode()
{
    const auto choose = [this](int mode) {
        const int before = std::exchange(action.opMode, mode);
        if (mode != before) {
            // Empty names make on_pbGetFromAllRows_clicked start a new run instead of reusing the
            // old result.
            action.inputMeta.names.clear();
            MainUI::documentWasModified();
        }
        // Tested on both the new and the previous mode, so that leaving ApplyAndOutput is
        // announced as well as entering it.
        if (mode >= Action::ApplyAndOutput || before == Action::ApplyAndOutput)
            propertiesChanged();
    };
    bind.radios({ui->rbO1, ui->rbO2, ui->rbO3, ui->rbO4, ui->rbO5, ui->rbO6},
                {[this] { return action.opMode; }, choose})
        .notify(Notify::Nothing);
    bind.visibleWhen({ui->rbO1, ui->rbO2, ui->rbO3, ui->rbO4}, [this] { return !action.hideLegacyModes; });
}

void Interface_actionCreateTable::bindColumns()
{
    bind.radios({ui->rbProcessAllColumns, ui->rbProcessSelectedColumns}, action.processPartOfTheColumns,
                {false, true})
        .onlyOnChange();
    bindChooser(ui->pbColumnSelectionList, action.columnsToProcess);
    bind.radios({ui->rbAutoIncPK, ui->rbPKList}, action.hasAutoIncrementPK, {true, false}).onlyOnChange();
    bind.text(ui->lePK, action.pkName);
    bindChooser(ui->pbPKList, action.pkList);
    bind.check(ui->cbPKIsNotNull, action.pkIsNotNull);
    bind.number(ui->dsbVarCharF1, action.varCharF1);
    bind.number(ui->sbVarCharF2, action.varCharF2);
    bind.number(ui->dsbIntegerF1, action.integerF1);
    bind.number(ui->sbIntegerF2, action.integerF2);
    bind.radios({ui->rbFloat53, ui->rbFloat24}, action.useFloat53, {true, false}).onlyOnChange();
}

// Both lambdas keep a reference to the list, so it must outlive the button's connections, as a
// member of the action does. A cancelled choice leaves the list alone, while an accepted empty one
// replaces it.
void Interface_actionCreateTable::bindChooser(QPushButton* button, QStringList& columns)
{
    bind.dependent([button, &columns] { button->setText(buttonText(columns)); });
    connect(button, &QPushButton::clicked, this, [this, &columns] {
        if (const auto chosen = chooseColumns(columns)) {
            columns = *chosen;
            bind.changed(Notify::Document);
        }
    });
}

/// What the chooser learns of the input serves the statement until the rows have been examined.
std::optional<QStringList> Interface_actionCreateTable::chooseColumns(const QStringList& current)
{
    bool ok = false;
    PinOutMetaData input;
    const QStringList chosen =
        MainUI::selectColumn(this, MainUI::editedGraph(), current, 0, &action, &ok, &input);
    // Once metaGathered is set, the result of the rows takes precedence and is not overwritten
    // here. Before that, a differing number of names triggers the copy: 0 names held against 12 in
    // the input does.
    if (!action.metaGathered && action.inputMeta.names.size() != input.names.size())
        action.inputMeta.copyFrom(input);
    // An empty optional means cancelled, which callers must be able to tell from an empty
    // selection.
    return ok ? std::optional(chosen) : std::nullopt;
}

void Interface_actionCreateTable::setUpDeclarations()
{
    ui->pbAdd->setIcon(getPlusIcon());
    ui->pbRemove->setIcon(getMinusIcon());
    ui->tableView->setModel(&declarationsModel);
    auto* delegate = new EnhancedTableDelegate;
    // A view does not take ownership of its delegate, so the parent is what gets it deleted.
    delegate->setParent(ui->tableView);
    ui->tableView->setItemDelegate(delegate);
    // The model has to be set by now, as the header takes its sections from it. The width is at
    // least 100: a hint of 80 gives 100, a hint of 130 gives 130.
    ui->tableView->setColumnWidth(0, std::max(100, ui->tableView->horizontalHeader()->sectionSizeHint(0)));
    ui->tableView->setColumnWidth(1, 300);
}

void Interface_actionCreateTable::on_pbAdd_clicked()
{
    if (const auto chosen = chooseColumns({})) {
        declarationsModel.append(*chosen);
        bind.changed(Notify::Document);
    }
}

void Interface_actionCreateTable::on_pbRemove_clicked()
{
    if (const QVector<int> rows = getSelectedRows(ui->tableView); !rows.isEmpty()) {
        declarationsModel.remove(rows);
        bind.changed(Notify::Document);
    }
}

void Interface_actionCreateTable::bindStatement()
{
    bind.editor(ui->pteCode, &ScriptEdit::focusLost, action.generationScript).deferred();
    // Stored as it is typed, so that it is kept whichever tab is in front when the graph is saved.
    for (QPlainTextEdit* box : {ui->pteSQL1, ui->pteSQL2})
        bind.editor(box, &QPlainTextEdit::textChanged, action.sqlText).then([this] {
            // An edit by hand locks the statement, or the next visit to one of the generating tabs
            // would overwrite it.
            action.lockSQL = true;
        });
    bind.check(ui->cbLock1, action.lockSQL);
    bind.check(ui->cbLock2, action.lockSQL);
}

void Interface_actionCreateTable::on_tabWidget_currentChanged(int index)
{
    if (const QWidget* tab = ui->tabWidget->widget(index); tab == ui->tab_9 || tab == ui->tab_4)
        regenerateSQL();
}

// Returns the lock state and tells the user when it is set. regenerateSQL gives up silently, so
// actions the user asks for by button go through here first.
bool Interface_actionCreateTable::refusesLocked(const QString& title)
{
    if (action.lockSQL)
        QMessageBox::warning(this, title, "Error: SQL statement is locked");
    return action.lockSQL;
}

void Interface_actionCreateTable::on_pbGenerateSQL_clicked()
{
    if (!refusesLocked("Re-Generate SQL"))
        regenerateSQL();
}

void Interface_actionCreateTable::regenerateSQL()
{
    if (action.lockSQL || runner)
        return;
    // Edits still waiting in the fields must reach the action before the generator reads it. The
    // copy of the old text is taken afterwards, so that the comparison below sees just what the
    // generator changed.
    updatePropertiesFromDisplay();
    const QString before = action.sqlText;
    // Cleared first, or an error left from earlier would be reported as one of this generation.
    action.hasError = false;
    generateCreateTableSQL(action);
    if (action.hasError)
        QMessageBox::warning(this, "Apply SQL", "Error in updating SQL statement: check log window.");
    // An unchanged statement is not announced, so merely opening a tab does not count as an edit.
    if (action.sqlText != before)
        bind.changed(Notify::Document);
}

// Executes without regenerating or asking about the lock, as a locked statement is still meant to
// be applied. The error flag is cleared before the call and again once read, so it does not linger
// in the action.
void Interface_actionCreateTable::on_pbApply1_clicked()
{
    action.hasError = false;
    updatePropertiesFromDisplay();
    executeCreateTableSQL(action);
    if (std::exchange(action.hasError, false))
        QMessageBox::warning(this, "Apply SQL", "Error executing statement: check log window.");
    else
        QMessageBox::information(this, "Apply SQL", "SQL applied Ok");
}

// PassThrough and ApplyStored just produce a message. The modes other than those and OutputOnly go
// on to examine the rows, which ends in a regenerated statement.
void Interface_actionCreateTable::on_pbDryRun_clicked()
{
    if (refusesLocked("Dry-Run"))
        return;
    const QString idle = "Operating mode is '%1': I have nothing to do!";
    if (action.opMode == Action::PassThrough)
        QMessageBox::warning(this, "Dry run", idle.arg("Simple passthrough"));
    else if (action.opMode == Action::ApplyStored)
        QMessageBox::warning(this, "Dry run", idle.arg("Apply SQL, Pass-Through all rows"));
    else if (action.opMode != Action::OutputOnly)
        on_pbGetFromAllRows_clicked();
}

void Interface_actionCreateTable::on_pbGetFromAllRows_clicked()
{
    if (runner)
        return;
    // A completed examination is reused. Both conditions matter, since a change of mode empties
    // the names but leaves metaGathered as it was.
    if (action.metaGathered && !action.inputMeta.names.isEmpty())
        return regenerateSQL();
    // Stored before it is started, because metaRunFinished reads the result through this member.
    runner = std::make_unique<CreateTableMetaRunner>(*this);
    action.metaOnly = true;
    runner->run(-1, &action, EngineRunner::OutputPin, true);
}

void Interface_actionCreateTable::metaRunFinished()
{
    if (!runner->succeeded)
        return abandonMetaRun();
    // Empties the member, since regenerateSQL returns at once while runner is set. The local
    // pointer keeps the result alive until it has been copied.
    const auto finished = std::move(runner);
    // If metaOnly is still set, inputMeta is kept as it stands and marked as gathered. Otherwise
    // the meta-data comes from the runner, and metaGathered is not touched.
    if (std::exchange(action.metaOnly, false))
        action.metaGathered = true;
    else
        action.inputMeta.copyFrom(finished->metaData);
    regenerateSQL();
}

/// Lengths that were seen in only a part of the rows must not size the table.
void Interface_actionCreateTable::abandonMetaRun()
{
    runner.reset();
    action.metaOnly = action.metaGathered = false;
    action.inputMeta.clear();
}

UpdateClassWidget* ActionCreateTable::createInterface(QWidget* parent)
{
    return new Interface_actionCreateTable(parent, *this);
}

// The wizard's set-up, and its side of the catalogue: profiles, schemas and objects.

#include "sqlwizard/Interface_SelectTable.h"

#include "editors/SqlHighlighter.h"
#include "host/GlobalParameters.h"
#include "host/MainUI.h"
#include "sqlwizard/SelectTableColumnDelegate.h"
#include "ui_Interface_SelectTable.h"

#include <QHeaderView>
#include <QMessageBox>

#include <utility>

bool runSqlWizard(QWidget* parent, const QString& connectionName, QString& text, GlobalParameters* parameters,
                  bool tableMode)
{
    Interface_SelectTable wizard(parent, connectionName, text, parameters, tableMode);
    if (wizard.isConnected())
        wizard.exec();
    if (wizard.accepted)
        text = tableMode ? wizard.tableName : wizard.sqlText;
    return wizard.accepted;
}

Interface_SelectTable::Interface_SelectTable(QWidget* parent, const QString& connectionName,
                                             const QString& initialText, GlobalParameters* parameters,
                                             bool tableMode)
    : QDialog(parent), globalParameters(parameters), tableMode(tableMode),
      ui(std::make_unique<Ui::Interface_SelectTable>())
{
    ui->setupUi(this);
    if (!openSource(connectionName)) {
        QMessageBox::critical(parent, "Data base connection error",
                              "There was an error connecting to the database", QMessageBox::Ok);
        source.reset();
        return;
    }
    setUpViews();

    DBColumns parsed;
    if (tableMode)
        selection.table.setQualifiedTableName(initialText);
    else
        parsed = selection.parseSQL(initialText);
    showParsedSelection();
    loadRememberedProfile();
    describeTable();
    applyParsed(parsed);
    loading = false;
}

Interface_SelectTable::~Interface_SelectTable()
{
    // The widgets outlive the members, and signal as they lose their models and the focus.
    for (const QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

bool Interface_SelectTable::openSource(const QString& connectionName)
{
    const QString oleDBPrefix = "OleDB:";
    const bool isOleDB = connectionName.startsWith(oleDBPrefix);
    const QString name = isOleDB ? connectionName.mid(oleDBPrefix.size()) : connectionName;
    ConnectionList& list = isOleDB ? globalParameters->oleDBLinks : globalParameters->odbcLinks;
    source = (isOleDB ? openMetaOleDB2 : openMetaODBC)(name, globalParameters);
    if (const int index = list.indexOf(name); index >= 0)
        linkRecord = &list.links[index];
    return linkRecord && source->isConnected();
}

void Interface_SelectTable::setUpViews()
{
    ui->tabWidget->setTabEnabled(ui->tabWidget->indexOf(ui->tab_2), false);
    ui->pbRefreshAll->setIcon(QIcon(":/QuorvelaDefaultDBConnectors/refresh.png"));
    new SqlHighlighter(ui->pteSQL->document());
    // Hidden first: a splitter pane is never made smaller than what its visible widgets need.
    if (tableMode) {
        for (QWidget* widget :
             std::initializer_list<QWidget*>{ui->horitontalFrame, ui->pteSQL, ui->cbGroupByMode})
            widget->hide();
        ui->verticalWidget->setMinimumHeight(20);
        ui->verticalWidget->layout()->setSpacing(0);
    }
    ui->splitter->setSizes({200, 500});
    ui->splitter_2->setSizes({500, tableMode ? 35 : 110});
    ui->splitter_2->setStretchFactor(0, tableMode);

    tablesProxy.setSourceModel(&tablesModel);
    columnsProxy.setSourceModel(&columnsModel);
    ui->cmbSchemaNames->setModel(&schemaNamesModel);
    ui->tableViewTables->setModel(&tablesProxy);
    ui->tableViewColumns->setModel(&columnsProxy);
    ui->tableViewColumns->setItemDelegate(new SelectTableColumnDelegate(this, selection));
    setUpColumnWidths();

    connect(ui->tableViewTables, &QTableView::clicked, this, &Interface_SelectTable::slotSelectTable);
    connect(ui->cmbSchemaNames, &KComboBox::editingFinished, this, &Interface_SelectTable::schemaWasChosen);
    connect(ui->cmbSchemaNames, &KComboBox::returnPressed, this, &Interface_SelectTable::schemaWasChosen);
    connect(&columnsModel, &SelectTableColumnsModel::changed, this, &Interface_SelectTable::generateSQL);
    // A type such as "varchar(255)" is wider than its column was made for the usual ones.
    connect(&columnsProxy, &QAbstractItemModel::modelReset, this, [view = ui->tableViewColumns] {
        const QAbstractItemView& contents = *view;
        for (const int column : {SelectTableColumnsModel::Type, SelectTableColumnsModel::Length})
            view->setColumnWidth(column,
                                 std::max(view->columnWidth(column), contents.sizeHintForColumn(column)));
    });
}

void Interface_SelectTable::setUpColumnWidths()
{
    const auto setWidths = [](QTableView* view, std::initializer_list<int> widths) {
        int column = 0;
        for (const int width : widths) {
            view->setColumnWidth(column, std::max(width, view->horizontalHeader()->sectionSizeHint(column)));
            ++column;
        }
    };
    const int p = MainUI::pixelSize();
    setWidths(ui->tableViewTables, {8 * p, 6 * p, 6 * p});
    ui->tableViewTables->horizontalHeader()->setStretchLastSection(true);
    setWidths(ui->tableViewColumns, {p * 3 / 2 + 20, p + 15, 4 * p, (tableMode ? 20 : 15) * p, 5 * p, 4 * p});
    ui->tableViewColumns->setColumnHidden(SelectTableColumnsModel::Tick, tableMode);
    ui->tableViewColumns->setColumnHidden(SelectTableColumnsModel::Sort, tableMode);
}

void Interface_SelectTable::loadRememberedProfile()
{
    for (const XMLNode& known : engineProfiles())
        ui->cmbActiveDB->addItem(profileName(known));
    const int remembered = ui->cmbActiveDB->findText(linkRecord->wizardProfile);
    if (remembered < 0)
        return on_pbAutoDetect_clicked();
    ui->cmbActiveDB->setCurrentIndex(remembered);
    loadProfile(remembered);
}

void Interface_SelectTable::on_pbAutoDetect_clicked()
{
    loadProfile(detectProfile(engineProfiles(), *source));
}

void Interface_SelectTable::on_pbRefreshAll_clicked()
{
    loadProfile(std::exchange(profileIndex, -1));
    describeTable();
}

void Interface_SelectTable::loadProfile(int index)
{
    if (index < 0 || index == profileIndex)
        return;
    profileIndex = index;
    linkRecord->wizardProfile = profileName(engineProfiles()[index]);
    const CatalogueOverview overview =
        profile.emplace(engineProfiles()[index], *source, *globalParameters).loadOverview(scope());

    ui->cmbDBNames->clear();
    ui->cmbDBNames->addItems(overview.databases);
    ui->cmbDBNames->setEditText(overview.scope.database);
    schemaNamesModel.systemSchemas = overview.list.systemSchemas;
    schemaNamesModel.setStringList(overview.schemas);
    loadedSchema = overview.scope.schema;
    ui->cmbSchemaNames->setCurrentIndex(overview.schemas.indexOf(loadedSchema));
    ui->cmbSchemaNames->setEditText(loadedSchema);
    tablesModel.setObjects(overview.list.objects);
}

/// Only a profile in slow mode has not loaded everything already.
void Interface_SelectTable::loadObjects()
{
    if (!profile || !profile->slowMode)
        return;
    loadedSchema = scope().schema;
    tablesModel.setObjects(profile->loadObjects(scope()).objects);
}

void Interface_SelectTable::schemaWasChosen()
{
    if (const QString schema = scope().schema; !schema.isEmpty() && schema != loadedSchema)
        loadObjects();
}

CatalogueScope Interface_SelectTable::scope() const
{
    return {ui->cmbDBNames->currentText().trimmed(), ui->cmbSchemaNames->currentText().trimmed(),
            ui->cmbFilter->currentIndex(), ui->cbSystem->isChecked()};
}

void Interface_SelectTable::on_cmbSchemaNames_editTextChanged(const QString& text)
{
    tablesProxy.setSchemaFilter(text);
    tablesProxy.invalidate();
}

void Interface_SelectTable::on_cbSystem_clicked(bool ticked)
{
    tablesProxy.showSystem = ticked;
    if (ticked)
        loadObjects();
    tablesProxy.invalidate();
}

void Interface_SelectTable::on_cmbFilter_currentIndexChanged(int index)
{
    tablesProxy.kindFilter = index;
    loadObjects();
    tablesProxy.invalidate();
}

void Interface_SelectTable::on_pbOk_clicked()
{
    accepted = true;
    sqlText = ui->pteSQL->toPlainText();
    tableName = qualifiedTableName();
    close();
}

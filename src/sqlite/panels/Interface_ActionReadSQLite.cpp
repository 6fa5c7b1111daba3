/*
 * Builds the panel of the SQLite reader and ties its widgets to the fields of the action. The
 * constructor sets up the form, measures it, and then runs one bind method for each group of
 * settings; from then on the binder carries values between widgets and action. The database table
 * goes another way: its model writes to the action directly, and the slots for adding, removing
 * and moving rows must report the change to the host themselves. The mode of the statement decides
 * which page of the stacked widget is shown.
 */
#include "common/ConnectorPanel.h"
#include "editors/ItemViews.h"
#include "gis/Spatialite.h"
#include "gis/panels/GisComponents.h"
#include "host/Icons.h"
#include "sqlite/ActionReadSQLite.h"
#include "sqlite/panels/DatabaseList.h"
#include "system/OutsidePrograms.h"
#include "ui_Interface_ActionReadSQLite.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QScrollBar>

// The class lives in a .cpp file, so the .moc file included at the end is needed for its signals
// and slots.
class Interface_ActionReadSQLite : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionReadSQLite(QWidget* parent, ActionReadSQLite& action);

private slots:
    void on_pbAddDB_clicked();
    void on_pbRemoveDB_clicked();
    void on_pbUp_clicked() { moveDatabase(-1); }
    void on_pbDown_clicked() { moveDatabase(+1); }

private:
    using Action = ActionReadSQLite;

    void bindStatement();
    void bindDatabases();
    void bindEngine();
    void bindSpatialite();
    void bindCasts();
    ReaderPages::Page page() const;
    void moveDatabase(int step);

    Action& action;
    Ui::Interface_ActionReadSQLite ui;
    DatabaseListModel databases;
    // Created in bindDatabases, since it needs the table view that exists only after setupUi.
    std::unique_ptr<DatabaseListDelegate> delegate;
};

Interface_ActionReadSQLite::Interface_ActionReadSQLite(QWidget* parent, ActionReadSQLite& action)
    : ConnectorPanel(parent, action), action(action), databases(*this, action)
{
    ui.setupUi(this);
    // The tab does not scroll sideways, so it must hold its widest group, of which none is hidden yet.
    const int neededWidth = ui.scrollAreaWidgetContents->minimumSizeHint().width() +
                            ui.scrollArea->verticalScrollBar()->sizeHint().width();
    // Has to run before bindCasts, whose conditions can hide groups; a hidden group no longer
    // counts in the size hint. The scroll bar's width is added because it takes its room from the
    // contents.
    ui.tab_3->setMinimumWidth(std::max(ui.tab_3->minimumWidth(), neededWidth));
    bindStatement();
    bindDatabases();
    bindEngine();
    bindSpatialite();
    bindCasts();
}

void Interface_ActionReadSQLite::bindStatement()
{
    ui.stackedWidget->bindTo(bind, "ReadSQlite", action.sql, action.javascript, action.nMaxRunJS,
                             action.colSQL);
    // A change of mode by the user goes through showPage, which gets the action as well and,
    // unlike the plain change of index below, may give an empty script its start.
    bind.combo(ui.cmbMode, action.mode).then([this] {
        ui.stackedWidget->showPage(page(), action);
        MainUI::invalidate();
    });
    setPopupWidth(ui.cmbMode, 21);
    // Not `showPage`: opening the panel gives an empty script no start.
    ui.stackedWidget->setCurrentIndex(page());

    // One condition governs both the tick and the access to the box, so the two cannot disagree:
    // in the mode FromColumnWithInput the option does not apply.
    const auto mayAllowNull = [this] { return action.mode != Action::FromColumnWithInput; };
    bind.check(ui.cbAllowNullOutput, tickedOnlyWhen(action.allowNullOutput, mayAllowNull));
    bind.enabledWhen({ui.cbAllowNullOutput}, mayAllowNull);

    auto* firstRowOnly =
        new QCheckBox("Process only the first row and immediately close the Database just afterwards");
    // A widget made in code has no object name unless it is given one here.
    firstRowOnly->setObjectName("cbProcessFirstRow");
    ui.stackedWidget->addBelowColumn(firstRowOnly);
    bind.check(firstRowOnly, action.firstRowOnly);
}

// The result also serves as an index into the stacked widget, so the enum and the order of the
// pages must agree. Modes that read the input come first; of the rest, only FromScript has a page
// of its own.
ReaderPages::Page Interface_ActionReadSQLite::page() const
{
    if (action.readsInput())
        return ReaderPages::Column;
    return action.mode == Action::FromScript ? ReaderPages::Script : ReaderPages::Text;
}

void Interface_ActionReadSQLite::bindDatabases()
{
    bind.combo(ui.cmbOpenMode, action.openMode);
    setPopupWidth(ui.cmbOpenMode, 18);
    ui.pbAddDB->setIcon(getPlusIcon());
    ui.pbRemoveDB->setIcon(getMinusIcon());

    delegate = std::make_unique<DatabaseListDelegate>(*ui.tableView, action);
    // The view owns neither model nor delegate, which is why both are members. The model must be
    // set before the header is configured, as the sections do not exist without its columns.
    ui.tableView->setModel(&databases);
    ui.tableView->setItemDelegate(delegate.get());
    QHeaderView* header = ui.tableView->horizontalHeader();
    header->setSectionResizeMode(DatabaseListModel::File, QHeaderView::Stretch);
    header->setSectionResizeMode(DatabaseListModel::Explorer, QHeaderView::Fixed);
    header->resizeSection(DatabaseListModel::Alias, 150);
    // Wider only where the font would cut the title.
    header->resizeSection(DatabaseListModel::Explorer,
                          std::max(80, header->sectionSizeHint(DatabaseListModel::Explorer)));
    // The model reads the action afresh but cannot notice a change made elsewhere, so a refresh of
    // the panel has to reset it.
    bind.onRefresh([this] { databases.reset(); });
}

void Interface_ActionReadSQLite::bindEngine()
{
    bind.check(ui.cbAllowError, action.allowError);
    bind.number(ui.sbTimeOut, action.timeOut).notify(Notify::Document).storesClamped();
    bind.number(ui.sbMaxNColumn, action.maxNColumn).notify(Notify::Document).storesClamped();
    bind.number(ui.sbMemMax, action.memMax).notify(Notify::Document).storesClamped();
    bind.combo(ui.cmbLockMode, action.lockingMode).notify(Notify::Document);
    // The condition reads the open mode that bindDatabases ties to its own combo box; with
    // ReadOnly, label and box are disabled together.
    bind.enabledWhen({ui.labelLockingMode, ui.cmbLockMode},
                     [this] { return action.openMode != Action::ReadOnly; });
    bind.check(ui.cbVerbose, action.verbose).notify(Notify::Document);
}

void Interface_ActionReadSQLite::bindSpatialite()
{
    bind.combo(ui.cmbGeometry, action.blobMode);
    bind.check(ui.cbModSpatialite, action.spatialite).notify(Notify::Document);
    // The library and the separate program are looked up independently, so either can be offered
    // without the other.
    ui.cbModSpatialite->setEnabled(isSpatialiteAvailable());
    ui.pbRunSpatialiteGUI->setEnabled(programExists(OutsideProgram::SpatialiteGui));
    startSpatialiteGuiAtClick(ui.pbRunSpatialiteGUI);
    downloadComponentsAtLink(ui.labelDownload);
}

void Interface_ActionReadSQLite::bindCasts()
{
    // The action stores the text of the entry and not its index. A stored text that is not in the
    // list gives -1 from findText, which becomes 0 and shows the first entry.
    bind.combo(ui.cbFloatToString,
               {[this] { return std::max(0, ui.cbFloatToString->findText(action.floatToString)); },
                [this](int index) { action.floatToString = ui.cbFloatToString->itemText(index); }});
    bind.combo(ui.cmbFromInt, action.castModeInt);
    bind.combo(ui.cmbFromReal, action.castModeReal);
    // Integers have two groups, one for each cast that needs details, while reals show theirs for
    // whatever is not a cast to text. The first group edits castToReal2 and the last castToReal1,
    // so the two conversions to real stay separate.
    bind.visibleWhen({ui.groupBoxDouble}, [this] { return action.castModeInt == Action::CastToDouble; });
    bind.visibleWhen({ui.groupBoxInt}, [this] { return action.castModeInt == Action::CastToKey; });
    bind.visibleWhen({ui.groupBoxReal}, [this] { return action.castModeReal != Action::CastToText; });
    ui.groupBoxDouble->bindTo(bind, action.castToReal2);
    ui.groupBoxInt->bindTo(bind, action);
    ui.groupBoxReal->bindTo(bind, action.castToReal1);

    // The same row stands twice in the panel, and no two widgets may share a name.
    for (QWidget* widget : ui.groupBoxDouble->findChildren<QWidget*>())
        widget->setObjectName(widget->objectName() + (qobject_cast<QLabel*>(widget) ? "_2" : "2"));
    // What a row shows for a stored value that none of its buttons stands for.
    for (const char* name : {"rb2", "rb5", "rb8", "rb12", "rbDoubleToNaN", "rbDoubleToNaN2"})
        if (auto* button = findChild<QAbstractButton*>(name); !button->group()->checkedButton())
            button->setChecked(true);
}

void Interface_ActionReadSQLite::on_pbAddDB_clicked()
{
    GlobalParameters& graph = *action.globalParameters;
    const QString start = action.fileName.isEmpty() ? graph.dataDirRead() : action.fileName;
    const QStringList files =
        QFileDialog::getOpenFileNames(this, tr(databaseDialogCaption), start, tr(databaseDialogFilter));
    if (files.isEmpty())
        return;
    graph.setFileParameterDir(files.first());
    // attach tells no one, so the document is marked as modified here. A cancelled dialog has
    // returned before anything changed.
    databases.attach(files);
    MainUI::documentWasModified();
}

void Interface_ActionReadSQLite::on_pbRemoveDB_clicked()
{
    // Row 0 may be part of the selection; remove leaves it in place.
    databases.remove(getSelectedRows(ui.tableView));
    MainUI::documentWasModified();
}

void Interface_ActionReadSQLite::moveDatabase(int step)
{
    // Only the first selected row moves. With none selected, from is -1 and a step of +1 would
    // give the valid target 0, so from needs its own test.
    const int from = getSelectedRows(ui.tableView).value(0, -1);
    const int to = from + step;
    if (from < 0 || to < 0 || to >= databases.rowCount())
        return;
    // The lower of the two rows names the pair: moving row 2 up swaps row 1 with its next. The
    // model reset inside drops the selection, hence the new one below.
    databases.swapWithNext(std::min(from, to));
    selectRows(ui.tableView, {to});
    ui.tableView->scrollTo(databases.index(to, 0));
    MainUI::documentWasModified();
}

// Defined next to the panel, so that its class need not be known outside.
UpdateClassWidget* ActionReadSQLite::createInterface(QWidget* parent)
{
    return new Interface_ActionReadSQLite(parent, *this);
}

#include "Interface_ActionReadSQLite.moc"

/*
 * Builds one panel for two actions: the plain SQLite writer and the export to Lantiro, which adds
 * its own groups. The constructor binds the writer's fields in both cases and the others only when
 * the lantiro pointer is set. File names take a detour for the export: the stored name can hold a
 * placeholder for the data directory, which storedName puts in after browsing and pathWith
 * resolves before a path is used. The data directory is looked up when a button needs it, and that
 * lookup can fail, so each use tests the result first.
 */
#include "common/ConnectorPanel.h"
#include "sqlite/lantiro/ActionExportToLantiro.h"
#include "sqlite/lantiro/Catalogue.h"
#include "sqlite/lantiro/Installation.h"
#include "sqlite/lantiro/LantiroDownload.h"
#include "system/OutsidePrograms.h"
#include "ui_Interface_ActionWriteSQLite.h"

#include <QFileDialog>
#include <QMessageBox>

/// The panel of writeSQLite and, with `lantiroTabs`, of ExportToLantiro.
class Interface_ActionWriteSQLite : public ConnectorPanel {
    Q_OBJECT

public:
    // Pass true for lantiroTabs only with an ActionExportToLantiro, because the constructor casts
    // the action without a check at run time.
    Interface_ActionWriteSQLite(QWidget* parent, ActionWriteSQLite& action, bool lantiroTabs);

private slots:
    void on_pbBrowse_clicked();
    void on_pbOpenSQLiteExporer_clicked();
    void on_pbDownload2_clicked() { copyForWeb(action.expandFile(action.fileName)); }
    void on_pbDownload_clicked();
    void on_pbBrowseKINI_clicked();
    void on_pbResetStats_clicked();

private:
    void bindWriter();
    void bindPublication();
    void bindName();
    void bindLocation();
    void bindDashboardColumns(QPushButton* button, QString& names, const QString& kind);
    void chooseDashboardColumns(QString& names, const QString& kind);
    void showLocation();
    QString getLantiroDataDirChecked();
    QString storedName(const QString& file, const QString& dataDir) const;

    ActionWriteSQLite& action;
    ActionExportToLantiro* const lantiro; ///< the same action; null for writeSQLite
    Ui::Interface_ActionWriteSQLite ui;
};

namespace {

/// A hint at the dataset's name, made of the texts as they are typed.
QString automaticName(QString fileName, const QString& table)
{
    // The file D:\data\sales.db3 with table T1 gives SALES(T1). A name without a slash yields an
    // empty file part, so the result is (T1). Without a dot, left receives -1 and keeps the whole
    // name.
    const int slash = fileName.replace('\\', '/').lastIndexOf('/');
    const QString name = slash < 0 ? "" : fileName.mid(slash + 1);
    return name.left(name.lastIndexOf('.')).toUpper() + '(' + table + ')';
}

} // namespace

Interface_ActionWriteSQLite::Interface_ActionWriteSQLite(QWidget* parent, ActionWriteSQLite& action,
                                                         bool lantiroTabs)
    : ConnectorPanel(parent, action, Notify::Document), action(action),
      lantiro(lantiroTabs ? static_cast<ActionExportToLantiro*>(&action) : nullptr)
{
    ui.setupUi(this);
    // Without the tabs the lookup is not made at all, and the plain writer counts as not
    // installed.
    const bool isInstalled = lantiroTabs && !isLookupError(getLantiroDir());
    ui.gbLantiro->setVisible(lantiroTabs);
    ui.gbLantiro2->setVisible(lantiroTabs);
    ui.pbDownload->setVisible(lantiroTabs && !isInstalled);
    ui.cbAllow->setVisible(lantiroTabs && !isInstalled);
    ui.groupBoxAcceleration->setEnabled(isInstalled);
    ui.groupBoxLocation->setEnabled(isInstalled);
    ui.wWeb->setVisible(MainUI::isWebOn());

    bindWriter();
    // The three methods use the lantiro pointer, which is null for the plain writer.
    if (lantiroTabs) {
        bindPublication();
        bindName();
        bindLocation();
    }
}

void Interface_ActionWriteSQLite::bindWriter()
{
    bind.text(ui.leFileName, action.fileName);
    bind.combo(ui.cmbDatabaseMode, action.dataBaseMode);
    setPopupWidth(ui.cmbDatabaseMode, 35);
    bind.text(ui.leTable, action.table);
    bind.combo(ui.cmbTableMode, action.tableMode);

    bind.combo(ui.cmbOperation, action.operation);
    bind.columns(ui.pbPrimaryKeys, action.keyCols);
    // The values pair up with the buttons in order: the first button stores true, the second
    // false.
    bind.radios({ui.rbProcessAllColumns, ui.rbProcessSelectedColumns}, action.writeAll, {true, false});
    bind.columns(ui.pbColumnSelectionList, action.updateCols);
    ui.gbRowSelection->bindTo(bind, action.writeAllRows, action.testCol, action.testValue);

    bind.check(ui.cbCreateDir, action.createDir);
    bind.combo(ui.cmbLockMode, action.lockingMode);
    bind.number(ui.sbCommitInterval, action.commitInterval).storesClamped();
    bind.number(ui.sbMemMax, action.memMax).storesClamped();
    bind.number(ui.sbTimeOut, action.timeOut).storesClamped();
}

void Interface_ActionWriteSQLite::bindPublication()
{
    // Deleting the cache and both accelerations depend on the cache, so they share this condition
    // for their ticks and for being enabled.
    const auto hasCache = [this] { return lantiro->cacheEnabled; };
    bind.check(ui.cbPublish, lantiro->publish);
    bind.check(ui.cbCacheEnabled, lantiro->cacheEnabled);
    bind.check(ui.cbDeleteCache, tickedOnlyWhen(lantiro->deleteCache, hasCache));
    bind.check(ui.cbAcceleration1, tickedOnlyWhen(lantiro->acceleration1, hasCache));
    bind.check(ui.cbAcceleration2, tickedOnlyWhen(lantiro->acceleration2, hasCache));
    bind.enabledWhen({ui.cbDeleteCache, ui.gbAcceleration}, hasCache);
    // The box states the opposite of the field: a tick stands for asyncAcceleration being false.
    bind.check(ui.cbNotASyncAcceleration, inverted(lantiro->asyncAcceleration));
    bind.check(ui.cbAllow, lantiro->allowCustomDir);

    // The last argument only names the kind of column in the title of the error message; the four
    // lists work alike.
    bindDashboardColumns(ui.pbDateColumns, lantiro->dateColumns, "Date");
    bindDashboardColumns(ui.pbGeoColumns, lantiro->geoColumns, "Geo");
    bindDashboardColumns(ui.pbURLColumns, lantiro->urlColumns, "URL");
    bindDashboardColumns(ui.pbImageColumns, lantiro->imageColumns, "Image");
    bind.check(ui.cbSkipGeoStrings, lantiro->skipGeoStrings);
    bind.number(ui.sbMinGeoLength, lantiro->minGeoLength).storesClamped();
    bind.text(ui.leURLLink, lantiro->urlTemplate);
    bind.text(ui.leURLLabel, lantiro->urlTemplateLabel);
    bind.text(ui.leImageLink, lantiro->imageTemplate);
    bind.text(ui.leImageLabel, lantiro->imageTemplateLabel);
}

void Interface_ActionWriteSQLite::bindName()
{
    // The automatic name is worked out from file and table each time it is shown, and the getter
    // does not store it. Typed text goes to kName, and the field is read-only while the name is
    // automatic.
    const auto shown = [this] {
        return lantiro->autoName ? automaticName(action.fileName, action.table) : lantiro->kName;
    };
    bind.radios({ui.rbAutoName, ui.rbManualName}, lantiro->autoName, {true, false});
    bind.text(ui.leKName, {shown, [this](const QString& typed) { lantiro->kName = typed; }});
    bind.dependent([this] { ui.leKName->setReadOnly(lantiro->autoName); });
}

void Interface_ActionWriteSQLite::bindLocation()
{
    // The default installation is the first button and stands for false. The choice changes what
    // leKINI displays and whether it can be edited, so showLocation runs after each change and
    // once at the start.
    bind.radios({ui.rbDefaultLan, ui.rbUserLan}, lantiro->userDefinedLantiro, {false, true}).then([this] {
        showLocation();
    });
    bind.text(ui.leKINI, lantiro->lantiroINI);
    showLocation();
}

void Interface_ActionWriteSQLite::showLocation()
{
    // For the default installation the field shows the ini file that was found, or the lookup's
    // error text in place of a path. The user's own lantiroINI is left as it is.
    QString location = lantiro->lantiroINI;
    if (!lantiro->userDefinedLantiro) {
        const QString directory = getLantiroDir();
        location = isLookupError(directory) ? directory : directory + "lantiro.ini";
    }
    // leKINI is bound to lantiroINI, so the text is set under whileLoading: it is a display here
    // and not an entry by the user.
    bind.whileLoading([&] { ui.leKINI->setText(location); });
    ui.leKINI->setReadOnly(!lantiro->userDefinedLantiro);
}

void Interface_ActionWriteSQLite::bindDashboardColumns(QPushButton* button, QString& names,
                                                       const QString& kind)
{
    // A button takes a single ampersand as the mark of a shortcut key, so R&D is set as R&&D to be
    // shown correctly. The replacement works on a copy, as names is the action's own field.
    bind.dependent([button, &names] { button->setText(QString(names).replace('&', "&&")); });
    // The lambda holds names by reference, so the action must outlive the panel.
    connect(button, &QPushButton::clicked, this,
            [this, &names, kind] { chooseDashboardColumns(names, kind); });
}

void Interface_ActionWriteSQLite::chooseDashboardColumns(QString& names, const QString& kind)
{
    bool ok = false;
    // Empty parts are skipped, so an empty field preselects nothing instead of one column without
    // a name.
    const QStringList chosen = MainUI::selectColumn(this, MainUI::editedGraph(),
                                                    names.split(',', Qt::SkipEmptyParts), 0, &action, &ok);
    if (!ok)
        return;
    // The names are stored in one string with commas between them, and a column called a,b would
    // come back as two. The whole choice is refused and the former list stays.
    if (const QStringList withComma = chosen.filter(","); !withComma.isEmpty()) {
        QMessageBox::critical(this, "Add " + kind + " Columns inside Lantiro",
                              "Error: The column '" + withComma.last() +
                                  "' contains some comma (\",\") character: This is forbidden");
        return;
    }
    names = chosen.join(',');
    // The field was written directly and not through a bound widget, so the binder has to be told.
    bind.changed(Notify::Document);
}

// An empty result means that the lookup failed and the user has already been warned.
QString Interface_ActionWriteSQLite::getLantiroDataDirChecked()
{
    const QString dataDir = lantiro->findDataDir();
    if (!isLookupError(dataDir))
        return dataDir;
    QMessageBox::warning(this, "Select Data Base File",
                         QString("Lantiro is not properly setup: You should ") + lantiroSetupAdvice);
    return {};
}

QString Interface_ActionWriteSQLite::storedName(const QString& file, const QString& dataDir) const
{
    // Without allowCustomDir the folder is dropped: D:/work/s.db3 becomes the placeholder followed
    // by /s.db3. Otherwise, with the data directory D:/lan, the file d:/lan/a/s.db3 becomes the
    // placeholder followed by /a/s.db3.
    const QString& placeholder = ActionExportToLantiro::dataDirPlaceholder;
    if (lantiro && !lantiro->allowCustomDir)
        return placeholder + '/' + QString(file).replace('\\', '/').section('/', -1);
    // An empty prefix matches any text, so without the first test a file would get the placeholder
    // although no directory is known.
    if (!dataDir.isEmpty() && file.startsWith(dataDir, Qt::CaseInsensitive))
        return placeholder + file.mid(dataDir.size());
    return action.globalParameters->contractFile(file);
}

void Interface_ActionWriteSQLite::on_pbBrowse_clicked()
{
    GlobalParameters& graph = *action.globalParameters;
    QString start = action.expandFile(action.fileName);
    QString dataDir;
    // The data directory is looked up only if it can matter: for an empty name, or for one that
    // refers to it. In other cases dataDir stays empty and storedName does not compare with it.
    if (lantiro && (start.isEmpty() || lantiro->usesDataDir())) {
        dataDir = getLantiroDataDirChecked();
        start = start.isEmpty() ? dataDir : lantiro->pathWith(dataDir);
    }
    const QString file = QFileDialog::getSaveFileName(this, tr("Choose SQLite file..."),
                                                      start.isEmpty() ? graph.dataDirWrite() : start,
                                                      tr("SQLite Files (*.sqlite *.db3);; All files (*.*)"));
    if (file.isEmpty())
        return;
    graph.setDataDirWrite(file);
    // The text goes into the bound field, which passes it on to the action.
    ui.leFileName->setText(storedName(file, dataDir));
}

void Interface_ActionWriteSQLite::on_pbOpenSQLiteExporer_clicked()
{
    QString path = action.expandFile(action.fileName);
    // The explorer is a separate program that needs a real path, so the placeholder is resolved
    // first. If that fails, the details are reported and nothing is started.
    if (lantiro && lantiro->usesDataDir()) {
        const QString dataDir = lantiro->findDataDir();
        if (isLookupError(dataDir)) {
            QMessageBox::critical(this, "Open Vexo SQLite Explorer",
                                  QString("Lantiro is not properly setup: Please %1(Details:%2).")
                                      .arg(lantiroSetupAdvice, lookupDetails(dataDir)));
            return;
        }
        path = lantiro->pathWith(dataDir);
    }
    startDetached(OutsideProgram::SqliteExplorer, {path});
}

void Interface_ActionWriteSQLite::on_pbDownload_clicked()
{
    LantiroDownload download(this);
    download.exec();
    // A dialog closed without an installation leaves the button visible for another try.
    ui.pbDownload->setHidden(download.installed);
}

void Interface_ActionWriteSQLite::on_pbBrowseKINI_clicked()
{
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Select Location of the lantiro.ini file"), ui.leKINI->text(),
                                     "lantiro.ini (lantiro.ini);; All files (*.*)");
    if (!file.isEmpty())
        ui.leKINI->setText(file);
}

// Uses the lantiro pointer without a test, so it is meant for the export's panel alone.
void Interface_ActionWriteSQLite::on_pbResetStats_clicked()
{
    const QString title = "Quorvela Export To Lantiro";
    if (QMessageBox::question(this, title, "Reset Usage Statistics?") != QMessageBox::Yes)
        return;
    // A directory that is not found is in the log by now.
    if (lantiro->resolveLantiroDir() || isLookupError(lantiro->lantiroDir))
        return;
    // An empty string means success; any other text is the reason for the failure.
    if (const QString problem = resetUsageStatistics(*lantiro); problem.isEmpty())
        QMessageBox::information(this, title, "Success: Usage Statistics is Reset");
    else
        QMessageBox::critical(this, title, "Error: Usage Statistics is not Reset: " + problem);
}

UpdateClassWidget* ActionWriteSQLite::createInterface(QWidget* parent)
{
    return new Interface_ActionWriteSQLite(parent, *this, false);
}

// Here the action is an ActionExportToLantiro, which makes the constructor's cast valid.
UpdateClassWidget* ActionExportToLantiro::createInterface(QWidget* parent)
{
    return new Interface_ActionWriteSQLite(parent, *this, true);
}

#include "Interface_ActionWriteSQLite.moc"

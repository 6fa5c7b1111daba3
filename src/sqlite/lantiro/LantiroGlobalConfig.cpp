/*
 * Keeps a dialog in step with the home directory of a local web server. Text in the home field
 * goes through on_leWampHome_textChanged, which looks for the manager program there, restarts it
 * and updates the status line, the data directory and the buttons. Neither directory is stored
 * until on_pkOk_clicked has checked them. Lookups report failure inside the string they return, so
 * isLookupError has to be asked before a result is used as a path.
 */
#include "sqlite/lantiro/LantiroGlobalConfig.h"

#include "common/Settings.h"
#include "sqlite/lantiro/Installation.h"
#include "sqlite/lantiro/LantiroDownload.h"
#include "system/FileNames.h"
#include "system/OutsidePrograms.h"
#include "system/Processes.h"
#include "ui_LantiroGlobalConfig.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace {

// Both pauses sleep on the calling thread, so the dialog stands still for half a second, or for a
// full second when a running manager has to end first.
void restartManager(const QString& home)
{
    constexpr int pauseInMilliseconds = 500;
    if (isProcessRunning(wampManagerName)) {
        endProcesses(wampManagerName);
        QThread::msleep(pauseInMilliseconds);
    }
    startWampManager(home);
    QThread::msleep(pauseInMilliseconds);
}

} // namespace

LantiroGlobalConfig::LantiroGlobalConfig(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LantiroGlobalConfig>())
{
    ui->setupUi(this);
    showStatus(false, "");
    // setupUi has connected the slots by name, so this text already runs
    // on_leWampHome_textChanged; loading is still true, which keeps the mere opening of the dialog
    // from restarting the manager.
    if (const QString stored = getWampHome(); !isLookupError(stored))
        ui->leWampHome->setText(stored);
    loading = false;
}

LantiroGlobalConfig::~LantiroGlobalConfig() = default;

bool LantiroGlobalConfig::event(QEvent* event)
{
    // A window does not grow by itself for labels that wrap: it would squeeze its buttons instead.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        resize(width(), std::max(height(), heightForWidth(width())));
    return QDialog::event(event);
}

QString LantiroGlobalConfig::home() const
{
    return ui->leWampHome->text();
}

bool LantiroGlobalConfig::hasManager() const
{
    return pathExists(wampManagerPath(home()));
}

void LantiroGlobalConfig::showStatus(bool exists, const QString& file)
{
    // The four arguments are filled in at once, so a percent sign in the path is not taken for a
    // placeholder. The path is escaped because the label shows HTML.
    ui->labelStatus->setText(
        QString(
            "<html><span style=\"font-weight:600; font-size:11pt; color:%1;\">%2</span> : The file \"%3\" %4.")
            .arg(exists ? "#00c000" : "#ca0000", exists ? "OK" : "ERROR", file.toHtmlEscaped(),
                 exists ? "exists" : "does not exist"));
}

void LantiroGlobalConfig::on_leWampHome_textChanged(const QString& home)
{
    const bool found = hasManager();
    if (found && !loading)
        restartManager(home);
    const QString dataDir = found ? getLantiroDataDirFromWampHome(home) : QString();
    showStatus(found, wampManagerPath(home) + (found ? "" : "/"));
    ui->pbDownload->setVisible(!found);
    ui->pbRunWAMPManager->setEnabled(found);
    ui->pbStopApache->setEnabled(found);
    ui->leDataDir->setText(dataDir);
    ui->gbDD->setEnabled(found && !isLookupError(dataDir));
    if (found)
        ui->gbCacheDir->setEnabled(!isLookupError(dataDir));
}

void LantiroGlobalConfig::on_pbRunLantiro_clicked()
{
    openWebAddress(lantiroServerUrl() + "lantiro/interface");
}

void LantiroGlobalConfig::on_pbDeleteAllCache_clicked()
{
    deleteLantiroCache(home(), true);
}

void LantiroGlobalConfig::on_pbDeleteOldCache_clicked()
{
    deleteLantiroCache(home(), false);
}

void LantiroGlobalConfig::on_pbRunWAMPManager_clicked()
{
    startWampManager(home());
}

void LantiroGlobalConfig::on_pbStopApache_clicked()
{
    endProcesses(wampManagerName);
    endProcesses("httpd.exe");
}

void LantiroGlobalConfig::on_pbDownload_clicked()
{
    LantiroDownload download(this);
    download.exec();
    if (download.installed) {
        // An unchanged text emits no signal, so the slot is also called directly: a server
        // installed into the home already shown still updates the buttons.
        ui->leWampHome->setText(download.installDir);
        on_leWampHome_textChanged(download.installDir);
    }
}

void LantiroGlobalConfig::on_pbBrowseWampHome_clicked()
{
    // The user picks the program, and its directory becomes the home: C:/UwAmp/UwAmp.exe gives
    // C:/UwAmp.
    const QString manager =
        QFileDialog::getOpenFileName(this, tr("Select Location of the UwAmp server"), home(),
                                     "UwAmp Manager (UwAmp.exe);; All files (*.*)");
    if (!manager.isEmpty())
        ui->leWampHome->setText(QFileInfo(manager).path());
}

void LantiroGlobalConfig::on_pbBrowseDataDir_clicked()
{
    const QString directory = QFileDialog::getExistingDirectory(
        this, tr("Select Location of the Lantiro Data Dir"), ui->leDataDir->text());
    if (!directory.isEmpty())
        ui->leDataDir->setText(directory);
}

// An empty result also stands for nothing to do: a disabled field, a current directory that cannot
// be looked up, or an unchanged value.
QString LantiroGlobalConfig::storeDataDir()
{
    const QString wanted = ui->leDataDir->text().trimmed();
    const QString current = getLantiroDataDirFromWampHome(home());
    if (!ui->leDataDir->isEnabled() || isLookupError(current) || wanted == current)
        return {};
    if (!QFileInfo(QString(wanted).replace('\\', '/')).isDir())
        return "The new Lantiro Data Dir does not exists.";
    // The file name is simply appended, so the directory must end in a separator. The slashes were
    // converted in a copy for the check only; the value goes out as typed, without outer blanks.
    return setLantiroDataDirInIni(getLantiroDirFromHttpdConf(home()) + "lantiro.ini", wanted);
}

// The first problem ends the chain and leaves the dialog open. The home is stored last, after the
// data directory has been dealt with.
void LantiroGlobalConfig::on_pkOk_clicked()
{
    if (!hasManager()) {
        QMessageBox::critical(
            this, "WAMP Home dir",
            "Error: The Home directory for the UwAmp server is not properly set.\n       (The '" +
                wampManagerPath(home()) + "' file is not found)");
    } else if (const QString problem = storeDataDir(); !problem.isEmpty()) {
        QMessageBox::critical(this, "Lantiro Data Dir", "Error: " + problem);
    } else if (!setWampHome(home())) {
        QMessageBox::critical(this, "UwAmp && Lantiro Setup",
                              "Error: cannot store the Home directory in '" + pluginSettings().fileName() +
                                  "'.");
    } else {
        QMessageBox::information(this, "UwAmp && Lantiro Setup", "OK!");
        accept();
    }
}

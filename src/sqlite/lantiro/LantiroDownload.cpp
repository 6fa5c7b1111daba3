/*
 * Installs Lantiro with its web server from one archive, driven by the dialog's start button. The
 * chosen directory is made absolute and kept in installDir, on which the download, the unpacking
 * and the archive's path all rely. The home directory is saved and the dialog accepted only after
 * both steps succeed; after a failure it stays open for another try.
 */
#include "sqlite/lantiro/LantiroDownload.h"

#include "common/Settings.h"
#include "sqlite/lantiro/Installation.h"
#include "system/Downloads.h"
#include "system/FileNames.h"
#include "ui_LantiroDownload.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

constexpr char title[] = "Downloading (Lantiro + UwAmp)";
constexpr char archiveName[] = "Lantiro_UwAmp.zip";

} // namespace

LantiroDownload::LantiroDownload(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LantiroDownload>())
{
    // This also connects the on_pb... slots to the buttons by name, so renaming either side alone
    // breaks the link without a compile error.
    ui->setupUi(this);
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
LantiroDownload::~LantiroDownload() = default;

void LantiroDownload::on_pbBrowse_clicked()
{
    const QString directory = QFileDialog::getExistingDirectory(
        this, tr("Select Installation directory for the UwAmp server"), ui->leInstallDir->text());
    if (!directory.isEmpty())
        ui->leInstallDir->setText(directory);
}

void LantiroDownload::on_pbStart_clicked()
{
    // It is kept in the settings, where a relative name would depend on the graph that is open.
    installDir = QFileInfo(resolvePath(ui->leInstallDir->text())).absoluteFilePath();
    if (installDir.contains(' ')) {
        QMessageBox::critical(this, title,
                              "ERROR: Cannot install WAMP inside a directory path containing spaces.\n");
        return;
    }
    QDir().mkpath(installDir);
    const QString url = settingText("LantiroBundleURL").trimmed();
    // Unpacking is tried only on an archive whose digest was verified.
    if (!download(url) || !unpack()) {
        QMessageBox::critical(this, "Downloading (Lantiro + WAMP)",
                              "ERROR: (Lantiro + UwAmp) are not installed.\n\n"
                              "Please unzip manually the zip file downloaded from:\n  " +
                                  url + "\ninside the directory:\n  " + installDir +
                                  "\n\nTherefater, run:\n  " + wampManagerPath(installDir));
        return;
    }
    QMessageBox::information(this, title, "SUCCESS: (Lantiro + UwAmp) are now installed...");
    startWampManager(installDir);
    QFile::remove(archivePath());
    setWampHome(installDir);
    installed = true;
    accept();
}

bool LantiroDownload::download(const QString& url)
{
    // An address that is not set fails the prefix test too, so nothing is fetched.
    if (installDir.isEmpty() || !url.startsWith("https://", Qt::CaseInsensitive))
        return false;
    const Download result = downloadAndVerify(url, settingText("LantiroBundleSHA256"), archivePath());
    if (result == Download::NotStarted)
        QMessageBox::critical(this, title, "ERROR: cannot download (Lantiro + UwAmp) using curl.\n");
    else if (result == Download::WrongDigest)
        QFile::remove(archivePath());
    return result == Download::Verified;
}

bool LantiroDownload::unpack()
{
    QMessageBox::information(this, title, "SUCCESS: (Lantiro + WAMP) are now downloaded.\nUnzipping...");
    // The unpacker's own success is not enough: the manager program must be there, as getWampHome
    // later demands.
    if (unpackArchive(archiveName, installDir) && pathExists(wampManagerPath(installDir)))
        return true;
    QMessageBox::critical(this, title, "ERROR: Unzip failed. Some files are missing.");
    return false;
}

QString LantiroDownload::archivePath() const
{
    return installDir + '/' + archiveName;
}

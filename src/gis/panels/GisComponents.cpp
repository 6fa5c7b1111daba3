#include "gis/panels/GisComponents.h"

#include "common/Settings.h"
#include "system/Downloads.h"
#include "system/OutsidePrograms.h"
#include "system/SpatialiteLibrary.h"
#include "ui_GisComponentsGroup.h"

#include <QDir>
#include <QMessageBox>

namespace {

QString setting(const char* name)
{
    return settingText(QString("GIS/") + name).trimmed();
}

} // namespace

void downloadSpatialiteComponents(QWidget* parent, const QString& applicationDir)
{
    const QString url = setting("componentsUrl");
    const QString digest = setting("componentsSha256");
    const QString root = QDir::cleanPath(QDir(applicationDir).absoluteFilePath(".."));
    const QString documentation = root + "/spatialite_doc";
    const QString archive = documentation + "/spatialite.zip";
    const auto tell = [parent](const QString& text, const char* title = "Downloading Spatialite Components") {
        QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    const QString failure =
        "ERROR: Spatialite Components are no installed.\n\nPlease unzip manually the zip file from:\n  " +
        url + "\n...inside the directory:\n  " + root +
        "\n\nThe Spatialite documentation will be inside the directory:\n  " + documentation;

    if (!url.startsWith("https://", Qt::CaseInsensitive) || digest.isEmpty() || !QDir().mkpath(documentation))
        return tell(failure);
    const Download download = downloadAndVerify(url, digest, archive);
    if (download == Download::NotStarted)
        return tell("ERROR: cannot download Spatialite Components using curl.\n",
                    "Download Spatialite Components");
    if (download != Download::Verified)
        return tell(failure);

    tell("SUCCESS: Spatialite Components are now downloaded.\nUnzipping...");
    if (!unpackArchive("spatialite_doc/spatialite.zip", root) ||
        !QFile::exists(spatialiteLibraryPath(applicationDir)) ||
        !QFile::exists(documentation + "/SpatiaLite Cookbook_ENG.pdf"))
        return tell(failure);
    tell(
        "SUCCESS: Spatialite Components are now installed...\n\nThe Spatialite documentation is inside the directory:\n  " +
        documentation);
    QFile::remove(archive);
}

void openWktDesigner(QWidget* parent)
{
    if (const QString address = setting("wktDesignerUrl"); !address.isEmpty())
        openWebAddress(address);
    else
        QMessageBox::information(parent, "WKT designer",
                                 "No address is set for the WKT designer. Give one as the setting "
                                 "GIS/wktDesignerUrl in:\n  " +
                                     pluginSettings().fileName());
}

void downloadComponentsAtLink(QLabel* label)
{
    QObject::connect(label, &QLabel::linkActivated, [label] { downloadSpatialiteComponents(label); });
}

void startSpatialiteGuiAtClick(QAbstractButton* button)
{
    QObject::connect(button, &QAbstractButton::clicked, [] { startDetached(OutsideProgram::SpatialiteGui); });
}

GisComponentsGroup::GisComponentsGroup(QWidget* parent) : FormWidget(parent)
{
    downloadComponentsAtLink(ui->labelDownload);
    startSpatialiteGuiAtClick(ui->pbRunSpatialite);
}

QAbstractButton* GisComponentsGroup::guiButton() const
{
    return ui->pbRunSpatialite;
}

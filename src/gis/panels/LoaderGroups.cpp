/*
 * Ties the widgets of two shared panel parts to the fields of a GisFileLoader. Both bindTo methods
 * hand their widgets to the PanelBindings they are given, along with conditions on the action that
 * decide which widgets show.
 */
#include "gis/panels/LoaderGroups.h"

#include "gis/GisFileLoader.h"
#include "gis/panels/GisComponents.h"
#include "ui_FileSourceRow.h"
#include "ui_LoaderSettings.h"

FileSourceRow::FileSourceRow(QWidget* parent) : FormWidget(parent) {}

void FileSourceRow::bindTo(PanelBindings& bind, GisFileLoader& action, const QString& dialogTitle,
                           const QString& filter)
{
    bind.combo(ui->cmbFileName, action.mode);
    bind.text(ui->leFilename, action.fileName);
    bind.fileToRead(ui->pbBrowse, ui->leFilename, dialogTitle, filter);
    bind.column(ui->pbFile, action.fileNameCol);
    // This condition and the next are opposites, so the row shows either the file name with its
    // browse button or the column picker. Both lambdas hold a reference, so the action must
    // outlive the bindings.
    bind.visibleWhen({ui->leFilename, ui->pbBrowse}, [&action] { return !action.readsInput(); });
    bind.visibleWhen({ui->pbFile}, [&action] { return action.readsInput(); });
}

LoaderSettings::LoaderSettings(QWidget* parent) : FormWidget(parent)
{
    downloadComponentsAtLink(ui->labelDownload);
    ui->lblPrefix->hide();
    ui->lePrefix->hide();
}

void LoaderSettings::bindTo(PanelBindings& bind, GisFileLoader& action)
{
    CastSettings& casts = action.castSettings;
    bind.check(ui->cbOutputFilenames, casts.outputFileNames);
    bind.check(ui->cbAllowError, action.allowError);
    bind.combo(ui->cmbGeometry, casts.blobMode);
    bind.combo(ui->cmbFromInt, casts.castModeInt);
    bind.visibleWhen({ui->groupBoxInt}, [&casts] { return casts.castModeInt == 1; });
    ui->groupBoxInt->bindTo(bind, casts);
    ui->doubleCast->bindTo(bind, casts.castToReal);
}

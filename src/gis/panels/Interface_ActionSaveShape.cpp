#include "common/ConnectorPanel.h"
#include "gis/ActionSaveShape.h"
#include "system/OutsidePrograms.h"
#include "ui_Interface_ActionSaveShape.h"

namespace {

// By `outputMode`.
const QStringList suffixes{".shp", ".html", ".gpkg"};
const QStringList filters{"Shape files (*.shp)", "HTML files (*.html)", "GPKG files (*.gpkg)"};

QString withSuffix(QString fileName, const QString& suffix)
{
    if (fileName.isEmpty() || fileName.endsWith(suffix, Qt::CaseInsensitive))
        return fileName;
    const auto old =
        std::ranges::find_if(suffixes, [&](const QString& other) { return fileName.endsWith(other); });
    if (old != suffixes.end())
        fileName.chop(old->size());
    return fileName + suffix;
}

void viewOutput(const ActionSaveShape& action)
{
    const QString file = action.expandFile(action.fileName);
    if (action.outputMode == ActionSaveShape::Shapefile)
        startDetached(OutsideProgram::ShapeViewer, {file});
    else if (action.outputMode == ActionSaveShape::WebPage)
        openWithDesktop(file);
    else if (action.outputMode == ActionSaveShape::GeoPackage)
        startDetached(OutsideProgram::SpatialiteGui, {file});
}

} // namespace

class Interface_ActionSaveShape : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionSaveShape(QWidget* parent, ActionSaveShape& action)
        : ConnectorPanel(parent, action, Notify::Document)
    {
        ui.setupUi(this);
        bindFile(action);
        ui.groupBox->bindTo(bind, action.geometryCol, action.geometryFormat);
        bind.radios({ui.rbProcessAllColumns, ui.rbProcessSelectedColumns}, action.outputAllColumns,
                    {true, false})
            .onlyOnChange();
        bind.columns(ui.pbColumnSelectionList, action.selectedColumns);
        bind.text(ui.cmbCharset, action.charset);
        bind.text(ui.leSRID, action.SRID);
        bind.enabledWhen({ui.leSRID}, [&action] { return action.geometryFormat < HexFormat; });
        ui.errorManagement->bindTo(bind, action.errMgt);

        bind.check(ui.cbCreateDir, action.createDir);
        bind.check(ui.cbDebug, action.debug);
        bind.text(ui.leTableName, action.tableName);
        bind.enabledWhen({ui.lblTableName, ui.leTableName},
                         [&action] { return action.outputMode == ActionSaveShape::GeoPackage; });
        ui.userSql->useOneRowEach();
        ui.userSql->bindTo(bind, action);
    }

private:
    void bindFile(ActionSaveShape& action)
    {
        bind.text(ui.leFilename, action.fileName);
        bind.fileToWrite(ui.pbBrowse, ui.leFilename, tr("Save file..."), [&action] {
            return filters.value(action.outputMode, filters.last()) + ";; All files (*.*)";
        });
        bind.combo(ui.cmbOutput, action.outputMode).then([&action] {
            MainUI::invalidate();
            action.fileName = withSuffix(action.fileName, suffixes.value(action.outputMode));
        });
        bind.dependent([this, &action] {
            ui.pbView->setText(
                tr("  View %1 file  ").arg(suffixes.value(action.outputMode, suffixes.first())));
        });
        connect(ui.pbView, &QPushButton::clicked, [&action] { viewOutput(action); });
    }

    Ui::Interface_ActionSaveShape ui;
};

UpdateClassWidget* ActionSaveShape::createInterface(QWidget* parent)
{
    return new Interface_ActionSaveShape(parent, *this);
}

#include "Interface_ActionSaveShape.moc"

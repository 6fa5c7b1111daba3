#include "common/ConnectorPanel.h"
#include "gis/ActionLoadGeoPkg.h"
#include "gis/panels/GisComponents.h"
#include "ui_Interface_ActionLoadGeoPkg.h"

class Interface_ActionLoadGeoPkg : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionLoadGeoPkg(QWidget* parent, ActionLoadGeoPkg& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        startSpatialiteGuiAtClick(ui.pbRunSpatialite);
        ui.source->bindTo(bind, action, tr("Open Geo Package file..."),
                          tr("Shape files (*.gpkg);; All files (*.*)"));
        bind.check(ui.cbReproject, action.reprojection);
        bind.text(ui.leTableName, action.tableName);
        ui.settings->bindTo(bind, action);
    }

private:
    Ui::Interface_ActionLoadGeoPkg ui;
};

UpdateClassWidget* ActionLoadGeoPkg::createInterface(QWidget* parent)
{
    return new Interface_ActionLoadGeoPkg(parent, *this);
}

#include "Interface_ActionLoadGeoPkg.moc"

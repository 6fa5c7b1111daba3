#include "common/ConnectorPanel.h"
#include "gis/ActionExpandGIS.h"
#include "ui_Interface_ActionExpandGIS.h"

class Interface_ActionExpandGIS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionExpandGIS(QWidget* parent, ActionExpandGIS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        ui.groupBox->bindTo(bind, action.geometryCol, action.geometryFormat);
        bind.text(ui.leDistance, action.distance);
        bind.text(ui.leNSegment, action.quadrantsegments);
        ui.errorManagement->bindTo(bind, action.errMgt);
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
    }

private:
    Ui::Interface_ActionExpandGIS ui;
};

UpdateClassWidget* ActionExpandGIS::createInterface(QWidget* parent)
{
    return new Interface_ActionExpandGIS(parent, *this);
}

#include "Interface_ActionExpandGIS.moc"

#include "common/ConnectorPanel.h"
#include "gis/ActionTesselateGIS.h"
#include "ui_Interface_ActionTesselateGIS.h"

class Interface_ActionTesselateGIS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionTesselateGIS(QWidget* parent, ActionTesselateGIS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.column(ui.pbCol, action.points);
        bind.text(ui.leName, action.geometryName);
        bind.check(ui.cbLimit, action.limited);
        bind.text(ui.leRadius, action.radius);
        bind.enabledWhen({ui.leRadius}, [&action] { return action.limited; });
        bind.text(ui.leSRID, action.srid);
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
        bind.text(ui.leNVertices, action.ncircle);
    }

private:
    Ui::Interface_ActionTesselateGIS ui;
};

UpdateClassWidget* ActionTesselateGIS::createInterface(QWidget* parent)
{
    return new Interface_ActionTesselateGIS(parent, *this);
}

#include "Interface_ActionTesselateGIS.moc"

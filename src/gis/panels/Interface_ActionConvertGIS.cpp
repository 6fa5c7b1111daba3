#include "common/ConnectorPanel.h"
#include "gis/ActionConvertGIS.h"
#include "gis/panels/GeometryGroups.h"
#include "ui_Interface_ActionConvertGIS.h"

class Interface_ActionConvertGIS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionConvertGIS(QWidget* parent, ActionConvertGIS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.column(ui.pbCol, action.geometryCol);
        bindGeometryFormat(bind, ui.cmbGeometryFormat, ui.pbWKT, action.geometryFormat);
        bindGeometryFormat(bind, ui.cmbGeometryFormatDest, ui.pbWKT2, action.geometryFormatDest);
        bind.check(ui.cbForce2D, action.force2D);
        bind.visibleWhen({ui.cbForce2D}, [&action] { return action.geometryFormatDest == WktFormat; });
        bind.text(ui.leSRID, action.SRID);
        bind.enabledWhen({ui.leSRID}, [&action] { return action.geometryFormat < HexFormat; });
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
    }

private:
    Ui::Interface_ActionConvertGIS ui;
};

UpdateClassWidget* ActionConvertGIS::createInterface(QWidget* parent)
{
    return new Interface_ActionConvertGIS(parent, *this);
}

#include "Interface_ActionConvertGIS.moc"

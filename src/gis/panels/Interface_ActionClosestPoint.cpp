#include "common/ConnectorPanel.h"
#include "gis/ActionClosestPoint.h"
#include "gis/panels/GeometryGroups.h"
#include "ui_Interface_ActionClosestPoint.h"

class Interface_ActionClosestPoint : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionClosestPoint(QWidget* parent, ActionClosestPoint& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.column(ui.pbColPoint, action.pointCol);
        bind.column(ui.pbColLine, action.geometryCol);
        bindGeometryFormat(bind, ui.cmbGeometryFormat, ui.pbWKT, action.geometryFormat, Formats::WktAndBlobs);
        bind.column(ui.pbColFlag, action.flagCol);
        bind.check(ui.cbDistance, action.computeDist);
        bind.check(ui.cbPosition, action.computePos).then([&action] {
            action.computeDist |= action.computePos;
        });

        bind.text(ui.lePrefix, action.prefix);
        bind.text(ui.leSRID, action.SRID);
        ui.errorManagement->bindTo(bind, action.errMgt);
        bind.check(ui.cbPrecise, action.precise).then([&action] { action.computePos &= action.precise; });
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
    }

private:
    Ui::Interface_ActionClosestPoint ui;
};

UpdateClassWidget* ActionClosestPoint::createInterface(QWidget* parent)
{
    return new Interface_ActionClosestPoint(parent, *this);
}

#include "Interface_ActionClosestPoint.moc"

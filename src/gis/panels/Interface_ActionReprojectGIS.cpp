#include "common/ConnectorPanel.h"
#include "gis/ActionReprojectGIS.h"
#include "ui_Interface_ActionReprojectGIS.h"

class Interface_ActionReprojectGIS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionReprojectGIS(QWidget* parent, ActionReprojectGIS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.check(ui.cbSetOrigin, action.setOrigin);
        bind.text(ui.leSRIDOrigin, action.SRIDOriginal);
        bind.enabledWhen({ui.leSRIDOrigin}, [&action] { return action.setOrigin; });
        bind.text(ui.leSRIDDestination, action.SRIDDestination);
        ui.groupBox->bindTo(bind, action.geometryCol, action.geometryFormat);
        bind.check(ui.cbNewCol, action.newCol);
        bind.text(ui.leColName, action.colName);
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
    }

private:
    Ui::Interface_ActionReprojectGIS ui;
};

UpdateClassWidget* ActionReprojectGIS::createInterface(QWidget* parent)
{
    return new Interface_ActionReprojectGIS(parent, *this);
}

#include "Interface_ActionReprojectGIS.moc"

#include "common/ConnectorPanel.h"
#include "gis/ActionSimplifyGIS.h"
#include "ui_Interface_ActionSimplifyGIS.h"

class Interface_ActionSimplifyGIS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionSimplifyGIS(QWidget* parent, ActionSimplifyGIS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        ui.groupBox->bindTo(bind, action.geometryCol, action.geometryFormat, Formats::WktAndBlobs);
        bind.text(ui.leTolerance, action.tolerance);
        bind.check(ui.cbTopology, action.preserveTopology);
        ui.errorManagement->bindTo(bind, action.errMgt);
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
    }

private:
    Ui::Interface_ActionSimplifyGIS ui;
};

UpdateClassWidget* ActionSimplifyGIS::createInterface(QWidget* parent)
{
    return new Interface_ActionSimplifyGIS(parent, *this);
}

#include "Interface_ActionSimplifyGIS.moc"

#pragma once

#include "common/PanelBindings.h"
#include "host/UpdateClassWidget.h"

/// The base of the plug-in's panels. A panel sets up its form, then gives each widget one line:
///
///     Interface_ActionExpandGIS::Interface_ActionExpandGIS(QWidget* parent, ActionExpandGIS& action)
///         : ConnectorPanel(parent, action)
///     {
///         ui.setupUi(this);
///         bind.column(ui.pbCol, action.geometryCol);
///         bind.combo(ui.cmbGeometryFormat, action.geometryFormat);
///         bind.visibleWhen({ui.pbWKT}, [&action] { return action.geometryFormat == 2; });
///         bind.text(ui.leDistance, action.distance);
///         bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
///     }
class ConnectorPanel : public UpdateClassWidget {
public:
    void updatePropertiesFromDisplay() override { bind.apply(); }
    void refreshDisplayOfProperties() override { bind.refresh(); }

protected:
    ConnectorPanel(QWidget* parent, ActionItem& action, Notify byDefault = Notify::Properties)
        : UpdateClassWidget(parent), bind(this, action, byDefault)
    {
    }

    PanelBindings bind;
};

#include "common/ConnectorPanel.h"
#include "gis/ActionLoadShape.h"
#include "gis/panels/GisComponents.h"
#include "system/OutsidePrograms.h"
#include "ui_Interface_actionLoadShape.h"

class Interface_actionLoadShape : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_actionLoadShape(QWidget* parent, ActionLoadShape& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        ui.source->bindTo(bind, action, tr("Open Shape file..."),
                          tr("Shape files (*.shp);; All files (*.*)"));
        connect(ui.pbView, &QPushButton::clicked, [&action] {
            startDetached(OutsideProgram::ShapeViewer, {action.expandFile(action.fileName)});
        });
        startSpatialiteGuiAtClick(ui.pbRunSpatialite);

        bind.radios({ui.rbConstantEncoding, ui.rbVariableEncoding}, action.encodingMode);
        bind.text(ui.cmbCharset, {[&action] { return action.charset; },
                                  [&action](const QString& encoding) { action.chooseCharset(encoding); }});
        bind.column(ui.pbCharset, action.charsetCol);
        bind.radios({ui.rbConstantSrid, ui.rbVariableSrid}, action.sridMode);
        bind.text(ui.leSRID, action.SRID);
        bind.column(ui.pbSRID, action.SRIDCol);
        bind.check(ui.cbReproject, action.reprojection);
        ui.settings->bindTo(bind, action);

        bind.visibleWhen({ui.pbView}, [&action] { return !action.readsInput(); });
        bind.visibleWhen({ui.rbConstantEncoding, ui.rbVariableEncoding, ui.pbCharset, ui.rbConstantSrid,
                          ui.rbVariableSrid, ui.pbSRID},
                         [&action] { return action.readsInput(); });
    }

private:
    Ui::Interface_actionLoadShape ui;
};

UpdateClassWidget* ActionLoadShape::createInterface(QWidget* parent)
{
    return new Interface_actionLoadShape(parent, *this);
}

#include "Interface_actionLoadShape.moc"

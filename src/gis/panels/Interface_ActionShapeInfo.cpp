#include "common/ConnectorPanel.h"
#include "gis/ActionShapeInfo.h"
#include "ui_Interface_ActionShapeInfo.h"

class Interface_ActionShapeInfo : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionShapeInfo(QWidget* parent, ActionShapeInfo& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        ui.groupBox->bindTo(bind, action.geometryCol, action.geometryFormat, Formats::WktAndBlobs);
        bind.check(ui.cbDetailed, action.detailedInfo);
    }

private:
    Ui::Interface_ActionShapeInfo ui;
};

UpdateClassWidget* ActionShapeInfo::createInterface(QWidget* parent)
{
    return new Interface_ActionShapeInfo(parent, *this);
}

#include "Interface_ActionShapeInfo.moc"

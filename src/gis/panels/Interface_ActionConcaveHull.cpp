#include "common/ConnectorPanel.h"
#include "gis/ActionConcaveHull.h"
#include "ui_Interface_ActionConcaveHull.h"

class Interface_ActionConcaveHull : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionConcaveHull(QWidget* parent, ActionConcaveHull& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.radios({ui.rbConvex, ui.rbUnion, ui.rbConcave}, action.mode);
        bind.column(ui.pbPartition, action.partition);
        ui.groupBox->bindTo(bind, action.geometryCol, action.geometryFormat, Formats::All, WktButton::Always);
        bind.text(ui.leFactor, action.factor);
        bind.check(ui.cbAllowHoles, action.allowHoles);
        bind.enabledWhen({ui.groupBoxConcave},
                         [&action] { return action.mode == ActionConcaveHull::ConcaveHull; });
        ui.errorManagement->bindTo(bind, action.errMgt);

        bind.check(ui.cbCheckSort, action.checkSort);
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);
        ui.userSql->bindTo(bind, action);
    }

private:
    Ui::Interface_ActionConcaveHull ui;
};

UpdateClassWidget* ActionConcaveHull::createInterface(QWidget* parent)
{
    return new Interface_ActionConcaveHull(parent, *this);
}

#include "Interface_ActionConcaveHull.moc"

#include "common/ConnectorPanel.h"
#include "gis/ActionJoinGIS.h"
#include "gis/panels/GeometryGroups.h"
#include "system/OutsidePrograms.h"
#include "ui_Interface_ActionJoinGIS.h"

class Interface_ActionJoinGIS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_ActionJoinGIS(QWidget* parent, ActionJoinGIS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.radios({ui.rbLeftJoin, ui.rbInnerJoin}, action.joinType);
        bind.combo(ui.cmbMatchAlgo, action.mode);
        bindTables(action);
        bindAdvanced(action);
    }

private:
    void bindTables(ActionJoinGIS& action)
    {
        bind.column(ui.pbJoin, action.joinColA);
        bindGeometryFormat(bind, ui.cmbGeometryFormat, ui.pbWKT, action.geometryA);
        bind.text(ui.lePrefix, action.prefixA);
        bind.column(ui.pbJoinNominal, action.nominalA);

        constexpr int pinOfB = 1;
        bind.column(ui.pbJoinB, action.joinColB, pinOfB);
        bindGeometryFormat(bind, ui.cmbGeometryFormatB, ui.pbWKT2, action.geometryB);
        bind.text(ui.lePrefixB, action.prefixB);
        bind.column(ui.pbJoinNominalB, action.nominalB, pinOfB);
        bind.radios({ui.rbProcessAllColumns, ui.rbProcessSelectedColumns}, action.outputAllColumns,
                    {true, false})
            .onlyOnChange();
        bind.columns(ui.pbColumnSelectionList, action.selectedColumns, pinOfB);
    }

    void bindAdvanced(ActionJoinGIS& action)
    {
        QAbstractButton* gui = ui.groupBox_7->guiButton();
        gui->setObjectName("pbRunSpatialiteGUI");
        gui->setEnabled(programExists(OutsideProgram::SpatialiteGui));

        bind.check(ui.cbJoinStatus, action.joinStatus);
        bind.check(ui.cbIgnoreErrorB, action.ignoreErrorOnB).notify(Notify::Document);
        bind.combo(ui.cmbComputationMode, action.accurate, {true, false});
        bind.check(ui.cbDebug, action.debug).notify(Notify::Document);

        ui.userSql->reword(tr("We assume that the geometries inside your Base64, Hex or WKT\n"
                              "strings have the POLYGON or MULTIPOLYGON type. If that's not\n"
                              "the case, you might need to edit the 3 SQL commands below."),
                           tr("Command (1) to \"Insert\" into \"Table B\": "));
        ui.userSql->bindTo(bind, action);
        bind.combo(ui.cmbSQL, action.userQuery, {false, true});
        bind.editor(ui.pteSQL, &QPlainTextEdit::textChanged, action.userSQL);
    }

    Ui::Interface_ActionShape ui;
};

UpdateClassWidget* ActionJoinGIS::createInterface(QWidget* parent)
{
    return new Interface_ActionJoinGIS(parent, *this);
}

#include "Interface_ActionJoinGIS.moc"

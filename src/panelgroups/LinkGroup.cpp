#include "panelgroups/LinkGroup.h"

#include "connections/ODBCConnection.h"
#include "connections/OleDBConnection.h"
#include "host/ActionItem.h"
#include "host/MainUI.h"
#include "ui_LinkGroup.h"

LinkGroup::LinkGroup(QWidget* parent) : FormWidget(parent) {}

void LinkGroup::bindTo(PanelBindings& bind, Kind kind, QString& linkName)
{
    const auto fill = kind == ODBC ? fillODBCLinkCombo : fillOleDBLinkCombo;
    const auto edit = kind == ODBC ? MainUI::editODBCConnection : MainUI::editOleDBConnection;
    GlobalParameters* graph = bind.action.globalParameters;
    QComboBox* combo = ui->cbODBCLink;

    bind.onRefresh([=, &linkName] {
        combo->clear();
        if (fill(combo, linkName, graph))
            linkName.clear();
    });
    bind.combo(combo, {[combo, &linkName] { return combo->findText(linkName); },
                       [combo, &linkName](int index) { linkName = combo->itemText(index); }})
        .notify(Notify::Properties);
    connect(ui->pbManageODBC, &QPushButton::clicked, this, [=, &bind] {
        const int chosen = edit(bind.panel, graph);
        bind.refresh();
        if (chosen >= 0)
            combo->setCurrentIndex(chosen);
    });
}

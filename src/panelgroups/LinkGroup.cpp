/*
 * Keeps a combo box of link names in step with the one name that an action stores, and opens the
 * editor that manages those links. The same widgets serve ODBC and OLE DB, because the kind picks
 * the functions that fill the list and start the editor. Every refresh rebuilds the list, and a
 * stored name that cannot be found is reported and emptied.
 */
#include "panelgroups/LinkGroup.h"

#include "connections/ODBCConnection.h"
#include "connections/OleDBConnection.h"
#include "host/ActionItem.h"
#include "host/MainUI.h"
#include "ui_LinkGroup.h"

LinkGroup::LinkGroup(QWidget* parent) : FormWidget(parent) {}

void warnOfMissingLink(const ActionItem& action, const QString& kind, const QString& linkName,
                       const QString& chosen)
{
    // An action that names no link has lost nothing, so a refresh that finds the name empty stays
    // silent.
    if (linkName.isEmpty())
        return;
    const QString remedy = chosen.isEmpty() ? QString("choose one in its panel")
                                            : QString("its panel chose '%1' instead").arg(chosen);
    // All four texts go in through one call of `arg`, so a link name that itself contains "%4" is
    // not expanded a second time.
    MainUI::addLog(LogWarning, QString("WARNING: %1: the graph has no %2link '%3'; %4.")
                                   .arg(action.label(), kind, linkName, remedy));
}

void LinkGroup::bindTo(PanelBindings& bind, Kind kind, QString& linkName)
{
    const auto fill = kind == ODBC ? fillODBCLinkCombo : fillOleDBLinkCombo;
    const auto edit = kind == ODBC ? MainUI::editODBCConnection : MainUI::editOleDBConnection;
    GlobalParameters* graph = bind.action.globalParameters;
    QComboBox* combo = ui->cbODBCLink;

    const ActionItem& action = bind.action;
    // `linkName` is held by reference and has to outlive the binding; the combo, the graph and the
    // function pointers are copied.
    bind.onRefresh([=, &action, &linkName] {
        combo->clear();
        if (!fill(combo, linkName, graph))
            return;
        warnOfMissingLink(action, kind == ODBC ? "ODBC " : "OLE DB ", linkName);
        linkName.clear();
    });
    bind.combo(combo, {[combo, &linkName] { return combo->findText(linkName); },
                       [combo, &linkName](int index) { linkName = combo->itemText(index); }})
        .notify(Notify::Properties);
    connect(ui->pbManageODBC, &QPushButton::clicked, this, [=, &bind] {
        const int chosen = edit(bind.panel, graph);
        // The refresh clears the combo, so the editor's choice can only be set after it. A
        // negative index keeps whatever the refresh selected.
        bind.refresh();
        if (chosen >= 0)
            combo->setCurrentIndex(chosen);
    });
}

#pragma once

#include "common/FormWidget.h"
#include "common/PanelBindings.h"

#include <QGroupBox>

namespace Ui {
class LinkGroup;
}

/// "Connection": the choice among the graph's links of one kind, and the way to their editor.
class LinkGroup : public FormWidget<QGroupBox, Ui::LinkGroup> {
public:
    enum Kind { ODBC, OleDB };

    explicit LinkGroup(QWidget* parent);

    /// A name that the graph does not know is emptied, with a warning.
    void bindTo(PanelBindings& bind, Kind kind, QString& linkName);
};

class ActionItem;

/// Warns that the action names a link that the graph lacks, which its panel cannot show, and says what the
/// panel chose in its place, if anything.
void warnOfMissingLink(const ActionItem& action, const QString& kind, const QString& linkName,
                       const QString& chosen = {});

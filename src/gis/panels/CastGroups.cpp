#include "gis/panels/CastGroups.h"

#include "common/SqliteCaster.h"
#include "ui_DoubleCastRow.h"
#include "ui_KeyCastGroup.h"

// The buttons are listed in the order of the values that they store.

KeyCastGroup::KeyCastGroup(QWidget* parent) : FormWidget(parent) {}

void KeyCastGroup::bindTo(PanelBindings& bind, CastPolicies& policies)
{
    bind.radios({ui->rb3, ui->rb1, ui->rb2}, policies.castFromInt1);
    bind.radios({ui->rb6, ui->rb4, ui->rb5}, policies.castFromInt2);
    bind.radios({ui->rb9, ui->rb7, ui->rb8}, policies.castFromInt3);
    bind.radios({ui->rb12, ui->rb10, ui->rb11}, policies.castFromInt4);
}

DoubleCastRow::DoubleCastRow(QWidget* parent) : FormWidget(parent) {}

void DoubleCastRow::bindTo(PanelBindings& bind, int& policy)
{
    bind.radios({ui->rbDoubleToNull, ui->rbDoubleToNaN, ui->rbDoubleTo0, ui->rbDoubleAbort}, policy);
}

#pragma once

// What to do with a value of an SQLite result that does not fit its column.

#include "common/FormWidget.h"
#include "common/PanelBindings.h"

#include <QGroupBox>

struct CastPolicies;
namespace Ui {
class KeyCastGroup;
class DoubleCastRow;
} // namespace Ui

class KeyCastGroup : public FormWidget<QGroupBox, Ui::KeyCastGroup> {
public:
    explicit KeyCastGroup(QWidget* parent);
    void bindTo(PanelBindings& bind, CastPolicies& policies);
};

class DoubleCastRow : public FormWidget<QWidget, Ui::DoubleCastRow> {
public:
    explicit DoubleCastRow(QWidget* parent);
    void bindTo(PanelBindings& bind, int& policy);
};

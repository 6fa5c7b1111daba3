#pragma once

#include "common/FormWidget.h"
#include "common/PanelBindings.h"

class OleDBReader;
namespace Ui {
class ReaderSettings;
}

/// The advanced parameters of readOleDB and readOleDB2.
class ReaderSettings : public FormWidget<QWidget, Ui::ReaderSettings> {
public:
    explicit ReaderSettings(QWidget* parent);

    void bindTo(PanelBindings& bind, OleDBReader& action, int largestColumn, int largestBlock);
};

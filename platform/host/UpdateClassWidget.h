#pragma once

#include "host/MainUI.h"

#include <QWidget>

/// The base of every action's panel.
class UpdateClassWidget : public QWidget {
public:
    explicit UpdateClassWidget(QWidget* parent) : QWidget(parent) {}

    /// Stores what is still being edited. Called before a run, before saving, and before the panel goes.
    virtual void updatePropertiesFromDisplay() {}
    /// Shows values that have changed behind the panel, such as the graph's links.
    virtual void refreshDisplayOfProperties() {}
    virtual void userModeChanged() {}

    /// Tells the host that the action's output may change.
    void propertiesChanged() { MainUI::propertiesChanged(); }
};

#pragma once

#include "gis/GisRowOperator.h"

/// Replaces each geometry by one with fewer points.
class ActionSimplifyGIS : public GisRowOperator {
public:
    ActionSimplifyGIS(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    QString tolerance;
    bool preserveTopology = false;

private:
    bool setUp(const OneRow& input) override;
};

#pragma once

#include "gis/GisRowOperator.h"

/// Replaces each geometry by its buffer: a positive distance expands it, a negative one contracts it.
class ActionExpandGIS : public GisRowOperator {
public:
    ActionExpandGIS(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    QString distance;
    QString quadrantsegments;

private:
    bool setUp(const OneRow& input) override;
};

#pragma once

#include "gis/GisRowOperator.h"

/// Rewrites each geometry in another format. As points, a row becomes one row for each of its points.
class ActionConvertGIS : public GisRowOperator {
public:
    ActionConvertGIS(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    int geometryFormatDest = PointFormat;
    QString SRID;
    bool force2D = true;

private:
    /// The points of a MULTIPOINT blob that are still to be handed on.
    struct Points {
        Points() = default;
        Points(const void* blob, int size);

        const unsigned char* next = nullptr;
        int left = 0;
        int stride = 0;
    };

    bool setUp(const OneRow& input) override;
    bool prepareToPoints();
    bool prepareToBlob();
    bool computeResults(const OneRow& input, Cell* results) override;
    void readResults(Cell* results) override;
    void writeNextPoint();
    int nextPointStep();

    Points points;
};

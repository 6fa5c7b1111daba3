#pragma once

#include "gis/GisRowOperator.h"

#include <optional>

/// "GeometryInfo": adds columns that describe each geometry. `geometryCol` is saved as "col".
class ActionShapeInfo : public GisRowOperator {
public:
    ActionShapeInfo(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;
    bool canRunInParallel() const override { return true; }

    bool detailedInfo = false;

private:
    QString bindLabel() const override { return "ShapeInfoGIS"; }
    const char* geometrySetting() const override { return "col"; }
    /// The area and the perimeter are measured on the ellipsoid of the SRID.
    Metadata metadata() const override { return detailedInfo ? Metadata::Spatial : Metadata::None; }
    int closeRun() override;
    bool findGeometry(const OneRow& input) override;
    bool setUp(const OneRow& input) override;
    bool computeResults(const OneRow& input, Cell* results) override;
    void readResults(Cell* results) override;
    int factCount() const;

    /// Set by the statement for a geometry that it does not measure on the ellipsoid.
    bool latitudeBeyondPoles = false;
    std::optional<CappedWarning> poleWarnings;
};

#pragma once

#include "gis/GisRowOperator.h"

/// Transforms each geometry into another spatial reference system. Points stay point texts.
class ActionReprojectGIS : public GisRowOperator {
public:
    ActionReprojectGIS(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    bool setOrigin = false; ///< `SRIDOriginal` also replaces the SRID that a blob carries
    QString SRIDOriginal;
    QString SRIDDestination;
    bool newCol = false;
    QString colName;

private:
    Metadata metadata() const override { return Metadata::Advanced; }
    bool setUp(const OneRow& input) override;
    bool computeResults(const OneRow& input, Cell* results) override;
    void readResults(Cell* results) override;
    /// Says once, instead of SpatiaLite's line for each row, that the setting names no system it knows.
    bool isKnownSrid(const QString& srid, const char* setting);
    QString statementText(const QString& origin, const QString& destination) const;

    /// Every geometry of the run is missing, and the statement is not run.
    bool unknownSrid = false;
};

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
    void readResults(Cell* results) override;
    QString statementText(const QString& origin, const QString& destination) const;
};

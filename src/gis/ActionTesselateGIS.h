#pragma once

#include "gis/GisAction.h"

/// Gives each row the cell of the Voronoi diagram of all the rows' points that holds its own point.
class ActionTesselateGIS : public GisAction {
public:
    ActionTesselateGIS(XMLNode node, GlobalParameters* parameters);
    ~ActionTesselateGIS() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    int closeRun() override;
    void setRunFunction() override { setStep<&ActionTesselateGIS::mainStep>(); }

    QString points;
    QString geometryName;
    QString srid;
    bool limited;
    QString radius;
    QString ncircle;

private:
    struct Run;

    bool mainStep();
    bool checkSettings();
    bool loadPoints(const OneRow* row);
    bool buildCells();
    bool execute(const char* label, const QString& sql, int* result = nullptr);
    QString finalQuery() const;
    bool outputStep();

    std::unique_ptr<Run> run;
};

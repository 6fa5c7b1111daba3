/*
 * Declares the grouping action, whose settings are plain members that the constructor ties to XML
 * attributes. What belongs to one run sits behind a pointer, made by firstStep and dropped by
 * closeRun.
 */
#pragma once

#include "gis/GisAction.h"

/// Makes one geometry of each group of consecutive rows that have the same value in a column.
class ActionConcaveHull : public GisAction {
public:
    // The settings store these numbers, so changing one would change the meaning of saved modes.
    enum Mode { ConvexHull = 0, Union = 1, ConcaveHull = 2 };

    ActionConcaveHull(const XMLNode& node, GlobalParameters* parameters);
    // Defined in the source file, because the unique_ptr can delete a Run only where that type is
    // complete.
    ~ActionConcaveHull() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    bool hasSideEffects() const override { return userInsert || userMakeGeom; }

    int mode = ConvexHull;
    QString partition;
    int geometryFormat = PointFormat;
    QString geometryCol;
    QString factor;
    bool allowHoles = false;
    bool checkSort = true;
    bool userInsert = false;
    bool userMakeGeom = false;
    QString userInsertSQL;
    QString userMakeGeomSQL;

private:
    struct Run;

    int firstStep();
    bool setUpOutput(const OneRow& input);
    bool prepareInsert();
    bool prepareGroupQuery();

    int rowStep();
    bool belongsToGroup(const OneRow& input) const;
    void startGroup(const OneRow& input);
    bool collect(const OneRow& input);
    bool outputGroup();
    bool mustRegisterGroup();
    bool emptyWorkTable(bool wasRegistered);

    std::unique_ptr<Run> run;
};

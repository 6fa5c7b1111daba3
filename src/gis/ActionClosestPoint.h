#pragma once

#include "gis/GisRowOperator.h"

#include <optional>

/// Projects each row's point onto its line.
class ActionClosestPoint : public GisRowOperator {
public:
    ActionClosestPoint(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;
    int closeRun() override;

    QString pointCol;
    QString prefix;
    bool computeDist = false;
    bool computePos = false;
    bool precise = false;
    QString SRID;
    QString flagCol; ///< optional: consecutive rows with the same value there have the same line

private:
    struct Projection {
        int pointIndex = 0;
        int keyIndex = -1;
        SqliteStatement lengthStatement;
        /// Of the line that was bound last; no key when it could not be bound.
        std::optional<QString> key;
        double length = 0;
    };

    double oldestHostVersion() const override { return 3.76; }
    QString bindLabel() const override { return "closestPoint"; }
    /// Metres are measured on the ellipsoid of the SRID.
    Metadata metadata() const override { return precise ? Metadata::Spatial : Metadata::None; }
    bool setUp(const OneRow& input) override;
    void addResultColumns();
    QString statementText(const QString& srid) const;

    bool computeResults(const OneRow& input, Cell* results) override;
    void readResults(Cell* results) override;
    bool bindLine(const OneRow& input);
    double lengthOf(Cell line);

    Projection projection;
};

/*
 * Adapts GisFileLoader to GeoPackage files: the base class reaches the format through importFile
 * and message, and findLayer does importFile's lookup of the table before any feature is read.
 */
#pragma once

#include "gis/GisFileLoader.h"

/// Reads one table of GeoPackage files.
class ActionLoadGeoPkg : public GisFileLoader {
public:
    ActionLoadGeoPkg(XMLNode node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    QString tableName;

private:
    double oldestHostVersion() const override { return 3.34; }
    QString importFile(Layer& layer, sqlite3* database, const OneRow* input) override;
    QString message(Problem problem, const QString& file, const QString& reason) const override;

    QString findLayer(Layer& layer, sqlite3* file) const;
};

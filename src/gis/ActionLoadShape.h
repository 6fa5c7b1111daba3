#pragma once

#include "gis/GisFileLoader.h"

/// Reads the records of shapefiles.
class ActionLoadShape : public GisFileLoader {
public:
    ActionLoadShape(XMLNode node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;
    /// As the panel sets it: it then wins over the .cpg files, also when it is the default.
    void chooseCharset(const QString& encoding);

    // Whether the input rows give each file its own encoding and SRID.
    int encodingMode;
    int sridMode;
    QString charsetCol;
    QString charset;
    QString SRIDCol;
    QString SRID;

private:
    double oldestHostVersion() const override { return 2.38; }
    bool findInputColumns(const OneRow& row) override;
    QString importFile(Layer& layer, sqlite3* database, const OneRow* input) override;
    bool isCharsetChosen() const;
    void warnOfCodePage(const QString& base, const QString& encoding);
    QString message(Problem problem, const QString& file, const QString& reason) const override;

    // Negative for a column that is not used.
    int charsetIndex = -1;
    int sridIndex = -1;
    bool isCharsetSet; ///< by the element or the panel, also to the default
    Attribute* charsetAttribute;
};

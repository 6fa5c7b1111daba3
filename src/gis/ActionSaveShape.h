#pragma once

#include "gis/GisAction.h"

/// Writes its input to a shapefile, a web-map page or a GeoPackage, and hands every row on.
class ActionSaveShape : public GisAction {
public:
    /// Any other value writes a shapefile.
    enum OutputMode { Shapefile = 0, WebPage = 1, GeoPackage = 2 };

    ActionSaveShape(XMLNode node, GlobalParameters* parameters);
    ~ActionSaveShape() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    int closeRun() override;
    void setRunFunction() override { setStep<&ActionSaveShape::firstStep>(); }
    bool hasSideEffects() const override { return true; }

    QString fileName;
    int outputMode;
    bool outputAllColumns;
    bool userInsert;
    bool userMakeGeom;
    bool createDir;
    int geometryFormat;
    QString geometryCol;
    QString SRID;
    QString charset;
    QString tableName;
    QString userInsertSQL;
    QString userMakeGeomSQL;
    QStringList selectedColumns;

private:
    struct Run;

    double oldestHostVersion() const override { return outputMode == GeoPackage ? 3.41 : 3.3; }
    const char* iconFile() const override
    {
        return outputMode >= GeoPackage ? "writeGpgk.svg" : "saveShape.svg";
    }
    void saveContent(QTextStream& out) override;
    bool prepareRun() override;

    bool firstStep();
    void recoverUnfinished();
    bool step();
    bool handleRow(const OneRow& row);

    // The shapefile and the GeoPackage are made of a work table.
    bool openTable(const OneRow& row);
    bool chooseAttributes(QVector<int>& columns, const OneRow& row);
    bool prepareInsert(const QString& start, const OneRow& row);
    bool prepareUserInsert();
    bool insertRow(const OneRow& row);
    bool exportTable();
    static QString workDatabaseRoom();
    void warnOfSuffix(bool existed);
    QString workTable() const;

    // The page needs no table: its text grows row by row.
    bool openPage();
    bool addCoordinatesToPage(const OneRow& row);
    bool addBlobToPage(const OneRow& row);
    bool finishPage();

    std::unique_ptr<Run> run;
    /// The new file has taken the place of the old in this run: a stop, until the run ends, is told so.
    bool hasReplaced = false;
};

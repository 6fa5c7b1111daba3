#pragma once

#include "Geometries.h"
#include "support/FileSizeLimit.h"

/// A workbench whose files GDAL writes and reads back.
class GisFiles : public Workbench, public testing::Test {
protected:
    /// Has ogr2ogr write the file, as the layer "layer", of a CSV text whose column "WKT" is the geometry.
    void gdalWrite(const QString& fileName, const QByteArray& csv, const QStringList& options = {}) const;
    /// The features as ogrinfo shows them, a line each: "name (String) = Ada; POINT (1 2)".
    QStringList gdalRead(const QString& fileName) const;
    /// What ogrinfo says of the layer.
    QString gdalSummary(const QString& fileName) const;

    void runSql(const QString& fileName, const QString& sql) const;
    bool exists(const QString& fileName) const;
};

#pragma once

#include "support/Workbench.h"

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

/// An SQL expression of `g` for each of these Base64 geometries.
Row evaluate(const QString& expression, const Row& geometries);
inline Row asWkt(const Row& geometries)
{
    return evaluate("AsText(g)", geometries);
}
Value base64Of(const QString& wkt, int srid = 4326);

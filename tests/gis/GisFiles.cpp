/*
 * Runs GDAL's ogr2ogr and ogrinfo to write, change and show the files of a test, so that the
 * results of the actions can be held against another program's. A non-zero exit code is a test
 * failure but no stop: the caller still gets what the program printed.
 */
#include "GisFiles.h"

#include "support/Programs.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString outputOf(const QString& program, const QStringList& arguments)
{
    const ProgramResult result = runProgram(program, arguments);
    EXPECT_EQ(result.exitCode, 0) << program << ": " << result.err.left(300);
    return result.out;
}

} // namespace

void GisFiles::gdalWrite(const QString& fileName, const QByteArray& csv, const QStringList& options) const
{
    writeFile("source.csv", csv);
    // The layer is named only where the suffix is ".gpkg" in small letters; for "A.GPKG" the
    // caller passes -nln itself.
    outputOf("ogr2ogr", QStringList{path(fileName), path("source.csv"), "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                                    "AUTODETECT_TYPE=YES"} +
                            (fileName.endsWith(".gpkg") ? QStringList{"-nln", "layer"} : QStringList()) +
                            options);
}

QStringList GisFiles::gdalRead(const QString& fileName) const
{
    // What stands before the first feature is dropped by mid(1), so a file without features gives
    // an empty list.
    QStringList features =
        outputOf("ogrinfo", {"-al", "-q", path(fileName)}).split(QRegularExpression("OGRFeature.*\n")).mid(1);
    for (QString& feature : features)
        feature = feature.trimmed().replace("\n  ", "; ");
    return features;
}

QString GisFiles::gdalSummary(const QString& fileName) const
{
    return outputOf("ogrinfo", {"-al", "-so", path(fileName)});
}

void GisFiles::runSql(const QString& fileName, const QString& sql) const
{
    outputOf("ogrinfo", {path(fileName), "-sql", sql});
}

bool GisFiles::exists(const QString& fileName) const
{
    return QFileInfo::exists(path(fileName));
}

#include "gis/ActionLoadShape.h"

#include "gis/files/ShapefileImport.h"

namespace {

const CatalogueEntry catalogueEntry{
    .name = "loadShape",
    .create = makeAction<ActionLoadShape>,
    .toolTip = "Load shape files",
    .helpPage = "5_10_8_load_shape",
    .icon = "loadShape.svg",
    .tags = {gisTag},
    .keywords = {"input", "load", "gis", "shp", "shape", "point", "coordinate"},
    .fileTypes = {"shp"},
};

QString couldNotLoad(int number, const QString& file, const QString& reason = {})
{
    return QString("loadShapeFile Error(%1): could not load file '%2'").arg(QString::number(number), file) +
           (reason.isEmpty() ? "" : ": " + reason);
}

} // namespace

ActionLoadShape::ActionLoadShape(XMLNode node, GlobalParameters* parameters)
    : GisFileLoader(catalogueEntry, node, parameters)
{
    attributes.add("encodingMode", encodingMode, 0);
    attributes.add("sridMode", sridMode, 0);
    attributes.add("allowError", allowError, false);
    attributes.add("fileNameCol", fileNameCol, "filePath");
    attributes.add("charsetCol", charsetCol, "charset");
    attributes.add("charset", charset, "CP1252");
    attributes.add("SRIDCol", SRIDCol, "srid");
    attributes.add("SRID", SRID, "4326");
    attributes.add("reprojection", reprojection, true);
    castSettings.declare(attributes);
}

bool ActionLoadShape::findInputColumns(const OneRow& row)
{
    charsetIndex = sridIndex = -1;
    return GisFileLoader::findInputColumns(row) ||
           (encodingMode == 1 && !charsetCol.isEmpty() &&
            findInputColumn(charsetIndex, row, charsetCol, "character encoding")) ||
           (sridMode == 1 && !SRIDCol.isEmpty() && findInputColumn(sridIndex, row, SRIDCol, "SRID"));
}

QString ActionLoadShape::importFile(Layer& layer, sqlite3* database, const OneRow* input)
{
    const auto setting = [&](int column, const QString& constant) {
        return input && column >= 0 ? input->col(column) : expandString(constant);
    };
    if (layer.fileName.endsWith(".shp"))
        layer.fileName.chop(4);
    layer.table = shapeTable;
    layer.srid = setting(sridIndex, SRID).toInt();

    const QString reason =
        importShapefile(database, layer.fileName, setting(charsetIndex, charset), layer.srid);
    if (!reason.isEmpty())
        return couldNotLoad(1, layer.fileName, reason);
    if (reprojection && selectInteger(database, "SELECT count(*) FROM " + layer.table) == 0)
        return couldNotLoad(3, layer.fileName);
    return {};
}

QString ActionLoadShape::message(Problem problem, const QString& file, const QString& reason) const
{
    if (problem == Problem::NoData)
        return QString("shapefile error(8): shapefile '%1' does not contains data?").arg(file);
    return couldNotLoad(problem == Problem::Reprojection ? 6 : 7, file, reason);
}

#include "gis/ActionLoadShape.h"

#include "common/FilePatterns.h"
#include "gis/files/Shapefile.h"
#include "gis/files/ShapefileImport.h"
#include "system/Encodings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

constexpr char defaultCharset[] = "CP1252";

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

/// One name for the spellings of an encoding that code-page files and the attribute use: "65001", "UTF8"
/// and "utf-8" are all "UTF-8"; "1252", "ANSI 1252" and "Windows-1252" "CP1252"; "88591" and "Latin1"
/// "ISO-8859-1".
QString spelledName(QString name)
{
    static const QRegularExpression separators("[\\s_-]");
    static const QRegularExpression iso("^(?:ISO)?8859(\\d+)$");
    static const QRegularExpression codePage("^(?:CP|ANSI|WINDOWS|WIN|IBM|MSCP)?(\\d+)$");
    name = name.toUpper().remove(separators);
    if (name == "UTF8")
        return "UTF-8";
    if (name == "LATIN1")
        return "ISO-8859-1";
    if (const auto match = iso.match(name); match.hasMatch())
        return "ISO-8859-" + match.captured(1);
    if (const auto match = codePage.match(name); match.hasMatch()) {
        const int number = match.captured(1).toInt();
        if (number == 65001)
            return "UTF-8";
        if (number > 28590 && number < 28600)
            return "ISO-8859-" + QString::number(number - 28590);
        return "CP" + QString::number(number);
    }
    return name;
}

/// Why there is no shapefile of that base: a pattern that matches no file, a folder, a file of another kind.
QString whyNoShapes(const QString& base)
{
    const QString shapes = base + ".shp";
    if (const QFileInfo given(base); given.isDir()) {
        return QString("it is a folder, whose shapefiles a pattern such as '%1' reads")
            .arg(QDir(base).filePath("*.shp"));
    } else if (given.isFile()) {
        QString kind = kindOfFile(base);
        if (kind.contains("shapefile"))
            kind += ", whose files need their suffixes in lower case";
        else if (kind.contains("SQLite"))
            kind += ", which loadGeoPkg reads if it is a GeoPackage";
        return QString(
                   "'%1' is not named as a shapefile is: the name of one ends with '.shp', in lower case%2")
            .arg(base, kind.isEmpty() ? QString() : "; " + kind);
    }
    return QString("cannot open '%1': %2").arg(shapes, whyUnreadable(shapes));
}

/// One name for an encoding, also for the C library's names of it: "LATIN9" is "ISO-8859-15", "GBK" "CP936".
QString encodingName(const QString& name)
{
    const auto squeezed = [](QString text) { return text.toUpper().remove(QRegularExpression("[\\s_-]")); };
    static const QHash<QString, QString> canonical = [&] {
        QHash<QString, QString> names;
        for (const QStringList& group : knownEncodings())
            for (const QString& each : group)
                names.insert(squeezed(each), squeezed(group.first()));
        return names;
    }();
    const QString spelled = squeezed(spelledName(name));
    return canonical.value(spelled, spelled);
}

/// The encoding that the shapefile's .cpg file names; empty when there is none that can be read.
QString codePageOf(const QString& base)
{
    QFile file(base + ".cpg");
    if (!whyNoPlainFile(file.fileName()).isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(64);
    // Editors on Windows start a text that they save as UTF-8 with a byte-order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromLatin1(bytes).trimmed();
    static const QRegularExpression plain("^[A-Za-z0-9 _.:-]+$");
    return plain.match(text).hasMatch() ? text : QString();
}

/// The encoding that the .cpg file names, in a spelling that the C library knows; nothing without one.
std::optional<QString> readableCodePage(const QString& base)
{
    const QString codePage = codePageOf(base);
    for (const QString& name : {codePage, spelledName(codePage)})
        if (!codePage.isEmpty() && problemWithCharset(name).isEmpty())
            return name;
    return std::nullopt;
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
    charsetAttribute = &attributes.add("charset", charset, defaultCharset);
    // One that the graph sets wins over the .cpg files, also when it is the default.
    isCharsetSet = !node.getAttribute("charset").isNull();
    if (isCharsetSet)
        charsetAttribute->always();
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
            findInputColumn(charsetIndex, row, charsetCol, "character encoding", "charsetCol")) ||
           (sridMode == 1 && !SRIDCol.isEmpty() &&
            findInputColumn(sridIndex, row, SRIDCol, "SRID", "SRIDCol"));
}

QString ActionLoadShape::importFile(Layer& layer, sqlite3* database, const OneRow* input)
{
    const auto setting = [&](int column, const QString& constant) {
        return input && column >= 0 ? input->col(column) : expandString(constant);
    };
    if (layer.fileName.endsWith(".shp"))
        layer.fileName.chop(4);
    layer.table = shapeTable;
    bool isWhole = false;
    const QString srid = setting(sridIndex, SRID);
    layer.srid = srid.toInt(&isWhole);

    if (layer.fileName.isEmpty())
        return couldNotLoad(1, layer.fileName, unnamedFile());
    const QString encoding = charsetIndex < 0 && !isCharsetChosen()
                                 ? readableCodePage(layer.fileName).value_or(charset)
                                 : setting(charsetIndex, charset);
    QStringList losses;
    QString reason = importShapefile(database, layer.fileName, encoding, layer.srid, losses);
    if (const QString shapes = layer.fileName + ".shp"; !reason.isEmpty() && !QFileInfo::exists(shapes))
        reason = whyNoShapes(layer.fileName);
    if (!reason.isEmpty())
        return couldNotLoad(1, layer.fileName, reason);
    warnOfCodePage(layer.fileName, encoding);
    for (const QString& loss : std::as_const(losses))
        warn(QString("Warning in loadShape: '%1.dbf', %2").arg(layer.fileName, loss));
    // Else a reprojection would only say that SRID 0 is no reference system.
    if (!isWhole)
        warn(
            QString(
                "Warning in loadShape: %1 '%2', which is no whole number: the geometries of '%3' get the SRID 0.")
                .arg(sridIndex >= 0 ? QString("the column '%1' holds").arg(SRIDCol) : QString("SRID is"),
                     srid, layer.fileName));
    if (reprojection && selectInteger(database, "SELECT count(*) FROM " + layer.table) == 0)
        return couldNotLoad(3, layer.fileName);
    return {};
}

void ActionLoadShape::chooseCharset(const QString& encoding)
{
    if (encoding == charset)
        return;
    charset = encoding;
    isCharsetSet = true;
    charsetAttribute->always();
}

/// Where the graph chooses none, a file's texts are read in the encoding that its .cpg names.
bool ActionLoadShape::isCharsetChosen() const
{
    return isCharsetSet || charset != defaultCharset;
}

/// The file's .cpg may name another encoding than the one its texts were read in, which would garble them.
void ActionLoadShape::warnOfCodePage(const QString& base, const QString& encoding)
{
    const QString codePage = codePageOf(base);
    if (codePage.isEmpty() || encodingName(codePage) == encodingName(encoding))
        return;
    const QString source = charsetIndex >= 0 ? QString("the column '%1' gives").arg(charsetCol)
                           : isCharsetChosen()
                               ? QString("the attribute charset names")
                               : QString("is the default, as no encoding of that name is known");
    warn(QString("Warning in loadShape: '%1.cpg' says that the texts of '%1' are in %2, but they are read as "
                 "%3, which %4.")
             .arg(base, codePage, encoding, source));
}

QString ActionLoadShape::message(Problem problem, const QString& file, const QString& reason) const
{
    if (problem == Problem::NoData)
        return QString("shapefile error(8): shapefile '%1' does not contains data?").arg(file);
    return couldNotLoad(problem == Problem::Reprojection ? 6 : 7, file, reason);
}

/*
 * Builds an HTML page that hands geometries to a map script as one WKT string. open comes first:
 * it sets the format and opens the temporary file to which addCoordinates and addGeometry append.
 * That text is kept one closing bracket short, so that more members can follow, and tail brings
 * the last one. finish then copies head and text into a new page, which takes the old one's place.
 */
#include "gis/files/WebMapPage.h"

#include "common/Settings.h"
#include "gis/files/StagedFiles.h"

#include <QFileInfo>
#include <QUrl>

namespace {

constexpr char collection[] = "GEOMETRYCOLLECTION";
constexpr int blockSize = 1 << 16;

QString setting(const char* name)
{
    return settingText(QString("WebMap/") + name);
}

QString address(const char* name)
{
    return setting(name).toHtmlEscaped();
}

QString mapScriptAddress()
{
    const QString loader = address("mapScriptUrl");
    return loader.isEmpty()
               ? loader
               : loader + "?libraries=drawing&amp;key=" + QUrl::toPercentEncoding(setting("key"));
}

/// It ends inside the string that the geometries fill.
QString head()
{
    // A single arg call with three values fills the places in one pass, so a %2F in the encoded
    // key is not taken for place 2, as chained calls would.
    return QString(R"html(<html><head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">
<link rel="stylesheet" type="text/css" href="%1">
<title>Vexo - WKT Designer</title>
<script async defer src="%2" type="text/javascript"></script>
<script src="%3" type="text/javascript"></script>
<body onload='app.gmap=app.init(")html")
        .arg(address("designerStyleUrl"), mapScriptAddress(), address("designerScriptUrl"));
}

QString tail()
{
    return QString(R"html()");'>
<div id="canvas" style="position: relative; overflow: hidden;">
<div style="height: 100%; width: 100%; position: absolute; top: 0px; left: 0px; background-color: rgb(229, 227, 223);"></div>
</div>
<div id="controls">
<div class="text">
<a href="%1" style="padding-left: 25px;"><img src="%2" alt="vexo logo" width="200"></a>
<p>Use this window to design&amp;see your <a href="%3" target="_blank">Well-Known Text (WKT)</a> strings.</p>
</div>
<div id="form">
<textarea name="wkt" id="wkt"></textarea>
<input type="submit" id="submit" value="Map It!" onclick="app.clearMap();app.mapIt();">
<input type="reset" id="reset" value="Clear Map" onclick="app.clearText();app.clearMap();">
<input type="button" id="button" value="[CTRL+C]" onclick="document.getElementById('wkt').select(); document.execCommand('copy');">
</div>
</div>
</body></html>
)html")
        .arg(address("homeUrl"), address("logoUrl"), address("wktReferenceUrl"));
}

/// A cell's text can leave neither the script's string nor the attribute around it.
QByteArray escaped(const QByteArray& text)
{
    // A double quote becomes \x22, which only the script turns back into a quote. A percent sign
    // in the text is itself encoded first, as \x25.
    return text.toPercentEncoding("+ ", "_~").replace('%', "\\x");
}

/// The text cut into `count` escaped parts, from its end; empty when it has too few, or a decimal comma.
QList<QByteArray> splitCoordinates(const QByteArray& text, int count)
{
    QList<QByteArray> parts;
    int end = text.size();
    // Neither the last character nor the first counts as a separator, so the outer parts are never
    // empty. For "1 2 3 4" and a count of 4, the cuts yield 4, 3 and 2, and the remaining 1
    // becomes the first part.
    for (int i = end - 2; i > 0 && text[i] != ','; --i) {
        if (text[i] != ' ' && text[i] != ';')
            continue;
        parts.prepend(escaped(text.mid(i + 1, end - i - 1)));
        end = i;
        if (parts.size() == count - 1)
            return QList{escaped(text.left(end))} + parts;
    }
    return {};
}

} // namespace

QString WebMapPage::open(const QString& path, int geometryFormat)
{
    format = geometryFormat;
    file.setFileName(path);
    const bool isNew = !file.exists();
    // Append mode tests for write access without emptying an existing page.
    if (!file.open(QIODevice::Append))
        return file.errorString();
    file.close();
    // By its own path: the name may be a link.
    if (isNew)
        QFile::remove(QFileInfo(file).canonicalFilePath());
    return geometries.open()
               ? QString()
               : QString("cannot write to '%1': %2").arg(geometries.fileTemplate(), geometries.errorString());
}

const char* WebMapPage::addCoordinates(const QByteArray& text)
{
    const QList<QByteArray> parts = splitCoordinates(text, parameterCount(format));
    if (parts.isEmpty())
        return format == PointFormat ? malformedPoint : malformedRectangle;
    // Each pair is turned round: the rectangle 1 2 3 4 gives the ring 2 1, 4 1, 4 3, 2 3, 2 1,
    // closed as WKT demands.
    const auto point = [&](int x, int y) { return parts[x] + ' ' + parts[y]; };
    if (format == PointFormat)
        addGeometry("MULTIPOINT((" + point(1, 0) + "))");
    else
        addGeometry("MULTIPOLYGON(((" +
                    QList{point(1, 0), point(3, 0), point(3, 2), point(1, 2), point(1, 0)}.join(',') + ")))");
    return nullptr;
}

void WebMapPage::addGeometry(const QByteArray& wkt)
{
    const int bracket = wkt.indexOf('(');
    if (bracket < 0)
        return;
    // MULTIPOINT((2 1)) is stored without its last bracket, and a following MULTIPOINT((4 3)) then
    // adds only ,(4 3).
    if (kind.isEmpty()) {
        kind = wkt.left(bracket);
        append(wkt.chopped(1));
    } else if (!isCollection && wkt.left(bracket) == kind) {
        append(',' + wkt.mid(bracket + 1).chopped(1));
    } else {
        // What came before becomes the first member of a collection.
        if (kind != collection && !std::exchange(isCollection, true))
            append(")");
        // The geometry keeps its last bracket here, since the one still open is the collection's.
        // A first geometry that is itself a collection takes the newcomers into its own bracket.
        append(',' + wkt);
    }
}

// An empty result does not prove that the page is in place: a stopped run gives one too, and only
// replaced tells them apart.
QString WebMapPage::finish(const GlobalParameters& run, bool& replaced)
{
    if (kind.isEmpty())
        append(format == PointFormat ? ")" : format == RectangleFormat ? "))" : "");
    append(tail().toUtf8());
    // write reads from the current position, so the text must be rewound first.
    if (failure.isEmpty() && (!geometries.flush() || !geometries.seek(0)))
        failure = whyWriteFailed(geometries);
    if (!failure.isEmpty())
        return QString("cannot write to '%1': %2").arg(geometries.fileName(), failure);

    // Written through a link, as an old page is. A device or a pipe has no old content to keep.
    const QFileInfo old(file);
    const QString target = old.exists() ? old.canonicalFilePath() : old.absoluteFilePath();
    if (old.exists() && !old.isFile()) {
        const QString problem = write(target);
        replaced = problem.isEmpty();
        return problem;
    }
    const StagedFiles staged(target);
    if (!staged.problem().isEmpty())
        return staged.problem();
    if (const QString problem = write(staged.path(target)); !problem.isEmpty())
        return problem;
    // Set before the move, because a rename keeps the staged file's own permissions.
    if (old.exists() && !QFile::setPermissions(staged.path(target), old.permissions()))
        return "cannot give the new page the permissions of the old";
    bool isOld = false;
    return staged.replace({target}, isOld, replaced, run).isEmpty()
               ? QString()
               : "cannot put the new page in its place: " + staged.reason();
}

QString WebMapPage::write(const QString& path)
{
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly))
        return page.errorString();
    // Whether a collection is needed is known only after the last geometry, so its opening is
    // written here, ahead of the stored text.
    QByteArray block = head().toUtf8() + (isCollection ? collection + QByteArray("(") : QByteArray());
    for (; !block.isEmpty(); block = geometries.read(blockSize))
        if (page.write(block) != block.size())
            return whyWriteFailed(page);
    // An empty read ends the loop both at the end of the text and on an error.
    if (!geometries.atEnd())
        return QString("cannot read '%1': %2").arg(geometries.fileName(), geometries.errorString());
    return page.flush() ? QString() : whyWriteFailed(page);
}

void WebMapPage::append(const QByteArray& text)
{
    // Nothing is written after the first failure, so its cause is kept for finish.
    if (failure.isEmpty() && geometries.write(text) != text.size())
        failure = whyWriteFailed(geometries);
}

#pragma once

#include "gis/GeometryCells.h"

#include <QFile>

/// The HTML page that shows geometries on a web map. They are streamed into it as one WKT text.
class WebMapPage {
public:
    /// Writes the head. Returns true when the file cannot be opened.
    bool open(const QString& path, int geometryFormat);

    /// Adds the trimmed text of a point or a rectangle cell. Returns the message about a malformed one.
    const char* addCoordinates(const QByteArray& text);
    /// Adds the WKT of a flat multi-geometry or collection.
    void addGeometry(const QByteArray& wkt);

    /// Writes the tail. Returns true when any of the page could not be written.
    bool finish();

private:
    void write(const QByteArray& text);
    void turnIntoCollection();

    QFile file;
    int format = Base64Format;
    qint64 headSize = 0;
    QByteArray kind; ///< the keyword of the text so far; its closing bracket is not yet written
    bool hasFailed = false;
};

#pragma once

#include "gis/GeometryCells.h"

#include <QTemporaryFile>

/// The HTML page that shows geometries on a web map. They are streamed into a temporary file as one WKT text,
/// and the page is written beside the old one, which it replaces only once it is whole.
class WebMapPage {
public:
    /// Returns true when the file cannot be opened.
    bool open(const QString& path, int geometryFormat);

    /// Adds the trimmed text of a point or a rectangle cell. Returns the message about a malformed one.
    const char* addCoordinates(const QByteArray& text);
    /// Adds the WKT of a flat multi-geometry or collection.
    void addGeometry(const QByteArray& wkt);

    /// Writes the page. Returns true when any of it could not be written.
    bool finish();

private:
    void append(const QByteArray& text);
    bool write(const QString& path);

    QFile file;
    QTemporaryFile geometries; ///< without the last closing bracket
    int format = Base64Format;
    QByteArray kind;           ///< the keyword of the first geometry
    bool isCollection = false; ///< one of another kind has followed
    bool hasFailed = false;
};

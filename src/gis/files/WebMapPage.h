#pragma once

#include "gis/GeometryCells.h"
#include "host/GlobalParameters.h"

#include <QTemporaryFile>

/// The HTML page that shows geometries on a web map. They are streamed into a temporary file as one WKT text,
/// and the page is written beside the old one, which it replaces only once it is whole.
class WebMapPage {
public:
    /// Returns why the file cannot be opened; empty when it can.
    QString open(const QString& path, int geometryFormat);

    /// Adds the trimmed text of a point or a rectangle cell. Returns the message about a malformed one.
    const char* addCoordinates(const QByteArray& text);
    /// Adds the WKT of a flat multi-geometry or collection.
    void addGeometry(const QByteArray& wkt);

    /// Writes the page in place of the old one, unless the run was stopped, and tells in `replaced` whether
    /// it did. Returns why it could not.
    QString finish(const GlobalParameters& run, bool& replaced);

private:
    void append(const QByteArray& text);
    QString write(const QString& path);

    QFile file;
    QTemporaryFile geometries; ///< without the last closing bracket
    int format = Base64Format;
    QByteArray kind;           ///< the keyword of the first geometry
    bool isCollection = false; ///< one of another kind has followed
    QString failure;           ///< why a geometry could not be kept
};

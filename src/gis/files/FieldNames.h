#pragma once

// The names of the fields that saveShapeGIS writes. Readers must not take one for another, or for the
// geometry's column, which is "geometry" in the work table and in a GeoPackage, and "Geometry" where
// SpatiaLite loads a shapefile.

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <functional>

/// A set of names as readers compare them: SQLite in any letter case of ASCII, SpatiaLite without the
/// blanks at their end, a .dbf file up to its first NUL. It holds the geometry's name from the start.
class FieldNames {
public:
    FieldNames();

    /// Makes a name of a text and a suffix.
    using Fit = std::function<QByteArray(const QString& text, const QByteArray& suffix)>;

    /// The first of `fit(name, "")`, `fit(stem, "_1")`, `fit(stem, "_2")`... that no name of the set reads
    /// as, where the stem is the name without its blanks at the end. It joins the set. With `numbersEmpty`,
    /// an empty name, or one of blanks, starts at "_0".
    QByteArray take(const QString& name, bool numbersEmpty, const Fit& fit);

    /// The names of all of them, in their order. First each name that `fit` leaves as `whole` makes it keeps
    /// it where no earlier one reads as it, so that a name that has to change does not push aside one that
    /// can stay; then the others `take` theirs.
    QList<QByteArray> takeAll(const QStringList& names, bool numbersEmpty, const Fit& fit,
                              const std::function<QByteArray(const QString&)>& whole);

private:
    QSet<QByteArray> taken;
};

/// The names of the work table's attribute columns, those of the input but where a reader would take one
/// for the geometry's or another's. `renamed` gets "'old' is 'new'" for each that changed.
QStringList attributeNames(const QStringList& columns, QStringList& renamed);

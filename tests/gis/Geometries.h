#pragma once

// Geometries for the tests, made and read back by SpatiaLite itself, not by the code under test.

#include "support/Workbench.h"

/// The value of an SQL expression, as text.
QString spatialValue(const QString& expression);

Value hexOf(const QString& wkt, int srid = 4326);
Value base64Of(const QString& wkt, int srid = 4326);

/// An expression of the geometry `g` in a Base64 cell; `missing` for a missing cell.
Value evaluate(const Value& base64, const QString& expression = "AsText(g)");
Row evaluate(const Row& column, const QString& expression = "AsText(g)");

/// The WKT of a square with its lower left corner at x, y.
QString square(double x, double y, double side = 1);

/// A table whose one column is "Geometry".
Table geometryTable(const Row& cells);

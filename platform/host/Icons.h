#pragma once

#include <QIcon>
#include <QPixmap>

/// The side, in pixels, of an action's icon at the scale 1.
inline constexpr int iconSize = 32;

// An icon at a scale. `cache` keeps the last one made, and serves while the scale stays the same.
QPixmap renderSVG(double scale, const QString& resource, QPixmap& cache);
QPixmap resizeIcon(double scale, const QPixmap& original, QPixmap& cache);

// The icons of buttons that add and remove.
QIcon getPlusIcon();
QIcon getMinusIcon();

#include "host/Icons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

QSize sizeAt(double scale)
{
    return (QSize(iconSize, iconSize) * scale).expandedTo({1, 1});
}

} // namespace

QPixmap renderSVG(double scale, const QString& resource, QPixmap& cache)
{
    if (cache.size() != sizeAt(scale)) {
        cache = QPixmap(sizeAt(scale));
        cache.fill(Qt::transparent);
        QPainter painter(&cache);
        QSvgRenderer(resource).render(&painter);
    }
    return cache;
}

QPixmap resizeIcon(double scale, const QPixmap& original, QPixmap& cache)
{
    if (cache.size() != sizeAt(scale))
        cache = original.scaled(sizeAt(scale), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return cache;
}

QIcon getPlusIcon()
{
    return QIcon(":/images/plus.svg");
}

QIcon getMinusIcon()
{
    return QIcon(":/images/minus.svg");
}

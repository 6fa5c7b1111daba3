/*
 * Draws a ring of weighted slices in a round pop-up window and turns mouse events into a choice.
 * Painting and hit testing both take their angles from `slice`, so the item found under the
 * pointer is the one drawn there. `popup` resets what the last opening left; a press or a long
 * enough move then arms the menu. An armed release on an enabled item hides it, then opens a
 * sub-menu or emits `activated`.
 */
#include "piemenu/QtPieMenu.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtMath>

namespace {

QRectF circle(double radius)
{
    return {-radius, -radius, 2 * radius, 2 * radius};
}

// Angles grow clockwise from the top while y grows downwards: 0 degrees gives (0, -radius), 90
// gives (radius, 0).
QPointF polar(double radius, double degrees)
{
    return radius * QPointF(std::sin(qDegreesToRadians(degrees)), -std::cos(qDegreesToRadians(degrees)));
}

} // namespace

QtPieMenu::QtPieMenu(const QString& title, QWidget* parent, const char* name, int innerRadius,
                     int outerRadius)
    : QWidget(parent, Qt::Popup), innerRadius(innerRadius), outerRadius(outerRadius)
{
    setWindowTitle(title);
    setObjectName(name);
    setMouseTracking(true);
    setFixedSize(2 * outerRadius + 2, 2 * outerRadius + 2);
    setMask(QRegion(rect(), QRegion::Ellipse));

    // A short word fits across the ring.
    QFont labelFont = font();
    labelFont.setPixelSize(std::max(1, (outerRadius - innerRadius) * 3 / 10));
    setFont(labelFont);
}

void QtPieMenu::insertItem(QtPieMenu* subMenu)
{
    items.push_back({subMenu->windowTitle(), {}, subMenu});
}

void QtPieMenu::setItemEnabled(int index, bool enabled)
{
    items.at(index).enabled = enabled;
    update();
}

void QtPieMenu::popup(const QPoint& globalPosition)
{
    QPoint corner = globalPosition - rect().center();
    if (const QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
        const QRect room = screen->availableGeometry();
        // The last pixel of a QRect is its `right()`, hence the + 1: on a screen 1920 wide from 0,
        // a menu 200 wide goes no further than x = 1720.
        corner = {qBound(room.left(), corner.x(), room.right() + 1 - width()),
                  qBound(room.top(), corner.y(), room.bottom() + 1 - height())};
    }
    openedAt = globalPosition;
    armed = false;
    hovered = -1;
    move(corner);
    show();
}

// Weights 1, 1 and 2 with the first centred: `before` begins at -0.5, so the slices start at -45,
// 45 and 135 degrees and span 90, 90 and 180.
QtPieMenu::Slice QtPieMenu::slice(int index) const
{
    double before = firstItemCentred ? -items.front().weight / 2 : 0;
    double total = 0;
    for (int i = 0; i < count(); ++i) {
        total += items[i].weight;
        if (i < index)
            before += items[i].weight;
    }
    return {360 * before / total, 360 * items[index].weight / total};
}

int QtPieMenu::itemAt(const QPoint& position) const
{
    const QPointF offset = position - QRectF(rect()).center();
    const double distance = std::hypot(offset.x(), offset.y());
    if (distance < innerRadius || distance > outerRadius)
        return -1;
    const double degrees = qRadiansToDegrees(std::atan2(offset.x(), -offset.y()));
    for (int i = 0; i < count(); ++i) {
        const auto [start, span] = slice(i);
        // `atan2` gives -180 to 180 and a start lies between -180 and 360, so 720 keeps the
        // dividend positive. Straight left, -90, against a start of 135: 495 mod 360 = 135, within
        // a span of 180.
        if (std::fmod(degrees - start + 720, 360) < span)
            return i;
    }
    return -1;
}

void QtPieMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    for (int i = 0; i < count(); ++i)
        paintItem(painter, i);
}

void QtPieMenu::paintItem(QPainter& painter, int index) const
{
    const Item& item = items[index];
    const auto [start, span] = slice(index);
    const bool lit = index == hovered && item.enabled;

    // Qt's angles run counter-clockwise from three o'clock.
    QPainterPath outline(polar(outerRadius, start));
    outline.arcTo(circle(outerRadius), 90 - start, -span);
    // `arcTo` first draws a line to the beginning of its arc, which makes one straight edge;
    // closing the path makes the other.
    outline.arcTo(circle(innerRadius), 90 - start - span, span);
    outline.closeSubpath();
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(lit ? palette().highlight() : palette().base());
    painter.drawPath(outline);

    QRectF label = circle(outerRadius).translated(polar((innerRadius + outerRadius) / 2.0, start + span / 2));
    if (!item.icon.isNull()) {
        const double side = fontMetrics().height();
        const QRectF above(label.center() - QPointF(side / 2, side), QSizeF(side, side));
        painter.drawPixmap(above, item.icon, item.icon.rect());
        // The icon ends at the centre and the text begins there, so the pair stays centred.
        label.translate(0, side / 2);
    }
    painter.setPen(palette().color(item.enabled ? QPalette::Active : QPalette::Disabled,
                                   lit ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(label, Qt::AlignCenter, item.text);
}

void QtPieMenu::mousePressEvent(QMouseEvent* event)
{
    armed = true;
    if (itemAt(event->pos()) < 0)
        hide();
}

void QtPieMenu::mouseMoveEvent(QMouseEvent* event)
{
    armed |= (event->globalPos() - openedAt).manhattanLength() >= QApplication::startDragDistance();
    hovered = itemAt(event->pos());
    update();
}

void QtPieMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = itemAt(event->pos());
    if (!armed || index < 0 || !items[index].enabled)
        return;
    // Hidden first, so that the menu is gone before a sub-menu opens or a slot runs, however long
    // that takes.
    hide();
    if (QtPieMenu* subMenu = items[index].subMenu)
        subMenu->popup(event->globalPos());
    else
        emit activated(index);
}

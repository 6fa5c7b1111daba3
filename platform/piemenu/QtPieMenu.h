#pragma once

#include <QWidget>

#include <functional>
#include <vector>

/// A round pop-up menu. Its items are slices of a ring, clockwise from the top; one is chosen by a
/// click, or by dragging onto it from the middle.
class Q_DECL_EXPORT QtPieMenu : public QWidget {
    Q_OBJECT

public:
    QtPieMenu(const QString& title, QWidget* parent, const char* name, int innerRadius, int outerRadius);

    /// Appends an item that calls `slot` of `receiver`. `iconFile` may be empty.
    template<class Receiver, class Slot>
    void insertItem(const QString& text, const QString& iconFile, Receiver* receiver, Slot slot)
    {
        connect(this, &QtPieMenu::activated, receiver, [=, own = count()](int index) {
            if (index == own)
                std::invoke(slot, receiver);
        });
        items.push_back({text, QPixmap(iconFile)});
    }
    /// Appends an item, named by the sub-menu's title, that opens it.
    void insertItem(QtPieMenu* subMenu);

    int count() const { return int(items.size()); }
    QString itemText(int index) const { return items.at(index).text; }
    bool isItemEnabled(int index) const { return items.at(index).enabled; }
    void setItemEnabled(int index, bool enabled);
    /// An item's share of the circle, 1 at first.
    void setItemWeight(int index, double weight) { items.at(index).weight = weight; }
    /// Puts the middle of the first item at the top, where its edge would be.
    void setFirstItemCentred(bool centred) { firstItemCentred = centred; }

    /// Shows the menu around a point of the screen.
    void popup(const QPoint& globalPosition);

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Item {
        QString text;
        QPixmap icon;
        QtPieMenu* subMenu = nullptr;
        double weight = 1;
        bool enabled = true;
    };

    /// In degrees, clockwise from the top.
    struct Slice {
        double start;
        double span;
    };

    Slice slice(int index) const;
    /// -1 in the hole and outside the ring.
    int itemAt(const QPoint& position) const;
    void paintItem(QPainter& painter, int index) const;

    std::vector<Item> items;
    int innerRadius;
    int outerRadius;
    bool firstItemCentred = false;
    int hovered = -1;
    QPoint openedAt;
    /// At the screen's edge the menu opens with an item under the pointer: the release of the
    /// opening click must not choose it.
    bool armed = false;
};

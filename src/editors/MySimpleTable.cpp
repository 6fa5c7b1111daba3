/*
 * A header click moves the one sort state on, which decides whether the view sorts by that column
 * or asks the model for column -1. With column 0 ascending, a click on column 2 sorts that one
 * descending.
 */
#include "editors/MySimpleTable.h"

#include "editors/ItemViews.h"

#include <QHeaderView>
#include <QKeyEvent>

MySimpleTable::MySimpleTable(QWidget* parent) : QTableView(parent)
{
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &MySimpleTable::columnClicked);
}

void MySimpleTable::setSortable(bool on)
{
    sortable = on;
    // Otherwise the header would go on sorting by itself.
    if (!on)
        setSortingEnabled(false);
}

void MySimpleTable::columnClicked(int column)
{
    if (!sortable)
        return;
    sortState = SortState((sortState + 1) % 3);
    setSortingEnabled(sortState != Unsorted);
    if (sortState == Unsorted)
        model()->sort(-1, Qt::AscendingOrder);
    else
        sortByColumn(column, sortState == Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MySimpleTable::keyPressEvent(QKeyEvent* event)
{
    // The event does not go on to QTableView, so the arrow keys move nothing. The modifiers must
    // be exactly Ctrl: Ctrl+Shift+C does nothing.
    if (event->modifiers() != Qt::ControlModifier)
        return;
    if (event->key() == Qt::Key_C)
        copySelectionToClipboard(this);
    else if (event->key() == Qt::Key_A)
        selectAll();
}

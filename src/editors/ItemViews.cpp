/*
 * Translates between a view's selection and row numbers or clipboard text. It asks the selection
 * model about top-level rows only, so in a tree the child rows are not considered.
 */
#include "editors/ItemViews.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>

namespace {

/// The first unbroken run of numbers below `count` that pass a test, as its first and one past its last.
std::pair<int, int> firstRun(int count, auto passes)
{
    int first = 0;
    while (first < count && !passes(first))
        ++first;
    // If 2, 3 and 5 pass out of 6, the result is {2, 4}. If none passes, both ends equal the count
    // and the run is empty.
    int end = first;
    while (end < count && passes(end))
        ++end;
    return {first, end};
}

} // namespace

QVector<int> getSelectedRows(const QAbstractItemView* view)
{
    QVector<int> rows;
    for (int row = 0, count = view->model()->rowCount(); row < count; ++row) {
        if (view->selectionModel()->rowIntersectsSelection(row, {}))
            rows << row;
    }
    // The current row is only a fallback; with a selection elsewhere it is not added.
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows << view->currentIndex().row();
    return rows;
}

void selectRows(QAbstractItemView* view, const QVector<int>& rows)
{
    const QAbstractItemModel* model = view->model();
    // Neighbouring rows are selected as one range, which saves selection changes: 2, 3, 4, 7 takes
    // two calls. The Rows flag widens column 0 to the whole row.
    for (int first = 0, last = 0; first < rows.size(); first = ++last) {
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        view->selectionModel()->select(
            QItemSelection(model->index(rows[first], 0), model->index(rows[last], 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void copySelectionToClipboard(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    const QAbstractItemModel* model = view->model();
    const auto rows =
        firstRun(model->rowCount(), [&](int row) { return selection->rowIntersectsSelection(row, {}); });
    // Only the top row is tested, and the rows below give the same columns whether selected there
    // or not.
    const auto columns = firstRun(model->columnCount(), [&](int column) {
        return selection->isSelected(model->index(rows.first, column));
    });

    QStringList lines;
    for (int row = rows.first; row < rows.second; ++row) {
        QStringList cells;
        // A tab inside a cell would shift the cells after it by one column, so it becomes a space.
        for (int column = columns.first; column < columns.second; ++column)
            cells << model->index(row, column).data().toString().replace('\t', ' ');
        lines << cells.join('\t');
    }
    QGuiApplication::clipboard()->setText(lines.join('\n'));
}

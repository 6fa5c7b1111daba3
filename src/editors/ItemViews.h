#pragma once

#include <QVector>

class QAbstractItemView;

/// The rows that the selection touches, in ascending order; without any, the current row if there is one.
QVector<int> getSelectedRows(const QAbstractItemView* view);

/// Adds whole rows to the selection. The current index stays.
void selectRows(QAbstractItemView* view, const QVector<int>& rows);

/// Copies a block of cells as tab-separated text: the first unbroken run of selected rows, and of those
/// the first unbroken run of columns selected in the top one.
void copySelectionToClipboard(const QAbstractItemView* view);

#pragma once

#include "editors/EnhancedTableDelegate.h"
#include "sqlwizard/Selection.h"

/// The clicks in the wizard's list of columns, which it sees through a proxy: a tick, the next sort order,
/// or the chooser of aggregates.
class SelectTableColumnDelegate : public EnhancedTableDelegate {
public:
    /// It belongs to the dialog.
    SelectTableColumnDelegate(QWidget* dialog, Selection& selection);

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void changeRecord(DBColumnInfo& record, int viewColumn) const;

    QWidget* dialog;
    Selection& selection;
};

/*
 * Turns mouse presses in the list of columns into changes of the Selection. editorEvent() maps the
 * view's row to a record, lets changeRecord() alter it directly and then notifies the model; other
 * events go to the base class.
 */
#include "sqlwizard/SelectTableColumnDelegate.h"

#include "sqlwizard/Interface_SelectColumn.h"
#include "sqlwizard/WizardModels.h"

#include <QEvent>

using Model = SelectTableColumnsModel;

SelectTableColumnDelegate::SelectTableColumnDelegate(QWidget* dialog, Selection& selection)
    : EnhancedTableDelegate({Model::Tick}), dialog(dialog), selection(selection)
{
    setParent(dialog);
}

bool SelectTableColumnDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.isValid() && event->type() == QEvent::MouseButtonPress) {
        // The cast is unchecked, so the view's model must be a proxy.
        const int row = static_cast<QAbstractProxyModel*>(model)->mapToSource(index).row();
        // In group mode the "*" record takes no tick, so the press is swallowed.
        if (index.column() == Model::Tick && row == 0 && selection.groupByMode)
            return true;
        if (index.column() == Model::Sort || index.column() == Model::Operation) {
            changeRecord(selection.columns[row], index.column());
            // The value is empty because the record has already been changed.
            model->setData(index, {});
            return true;
        }
    }
    return EnhancedTableDelegate::editorEvent(event, model, option, index);
}

void SelectTableColumnDelegate::changeRecord(DBColumnInfo& record, int viewColumn) const
{
    if (record.isAllColumns()) {
        if (viewColumn == Model::Operation)
            record.flags[DBColumnInfo::Count] ^= 1;
    } else if (viewColumn == Model::Sort) {
        // Steps through 0, 1, 2 and back to 0, which means unsorted.
        record.flags[DBColumnInfo::Sort] = (record.flags[DBColumnInfo::Sort] + 1) % 3;
    } else {
        Interface_SelectColumn(dialog, &record, selection.groupByMode).exec();
    }
}

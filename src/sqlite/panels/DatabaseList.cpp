/*
 * Shows the databases of a reader as a table and lets the user change them in place. The model
 * keeps no copy: row 0 is the action's fileName, and row n stands for entry n - 1 of both
 * attachFiles and attachAliases, which therefore must keep equal lengths. The delegate turns mouse
 * presses into file dialogs, text editing or a start of the explorer, and its changes come back
 * through setData, which tells the panel. Changes to whole rows end in reset instead and leave
 * telling the host to the caller.
 */
#include "sqlite/panels/DatabaseList.h"

#include "host/UpdateClassWidget.h"
#include "sqlite/ActionReadSQLite.h"
#include "system/OutsidePrograms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Stands in for an empty main file name on screen only. setData and the delegate compare against
// the shown text to keep it from being used as a path.
const QString noFile = "<Click Here!>";

/// "db" and the position of the new row, or the next number that no row has taken: ATTACH refuses a name
/// twice, whatever its case.
QString freeAlias(const QStringList& aliases, int position)
{
    // With db2 taken and position 2, the first try is refused and the result is db3.
    QString alias;
    do
        alias = QString("db%1").arg(position++);
    while (aliases.contains(alias, Qt::CaseInsensitive));
    return alias;
}

} // namespace

int DatabaseListModel::rowCount(const QModelIndex&) const
{
    return action.attachFiles.size() + 1;
}

// The reference leads into the action itself, so writing to it changes the stored name. The row
// must be below rowCount.
QString& DatabaseListModel::file(int row) const
{
    return row == 0 ? action.fileName : action.attachFiles[row - 1];
}

// Answers the display role alone; an editor asking for the edit role would start empty, which is
// why the delegate has its own setEditorData.
QVariant DatabaseListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const int row = index.row();
    if (index.column() == File)
        return row == 0 && action.fileName.isEmpty() ? noFile : file(row);
    if (row == 0)
        return "main";
    return index.column() == Alias ? action.attachAliases[row - 1] : QVariant();
}

bool DatabaseListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == Explorer)
        return false;
    // An editor that is left untouched hands the invitation back, which is no file's name.
    if (!flags(index).testFlag(Qt::ItemIsEditable) || value == index.data())
        return true;
    // The test of the flags has to come first: the alias of row 0 is not editable, and here it
    // would give the index -1.
    QString& field = index.column() == File ? file(index.row()) : action.attachAliases[index.row() - 1];
    if (field != value.toString()) {
        field = value.toString();
        panel.propertiesChanged();
        emit dataChanged(index, index);
    }
    return true;
}

QVariant DatabaseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The titles follow the order of the Column enum.
    static const QVariantList titles{"Database", "Alias", "Vexo Explorer"};
    const bool isTitle =
        orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole);
    return isTitle ? titles.value(section) : QVariant();
}

Qt::ItemFlags DatabaseListModel::flags(const QModelIndex& index) const
{
    const bool isEditable = index.column() == File || (index.column() == Alias && index.row() > 0);
    return QAbstractTableModel::flags(index).setFlag(Qt::ItemIsEditable, isEditable);
}

void DatabaseListModel::attach(const QStringList& files)
{
    for (const QString& name : files) {
        // The file goes in before its alias, so the size already counts the new row: the first
        // attached file gets db1.
        action.attachFiles.append(action.globalParameters->contractFile(name));
        action.attachAliases.append(freeAlias(action.attachAliases, action.attachFiles.size()));
    }
    reset();
}

void DatabaseListModel::remove(const QVector<int>& rows)
{
    // Going backwards keeps the rows still to come valid. For rows 0, 2 and 3, entries 2 and 1 of
    // the lists go, and the loop stops at row 0.
    for (auto row = rows.rbegin(); row != rows.rend() && *row > 0; ++row) {
        action.attachFiles.removeAt(*row - 1);
        action.attachAliases.removeAt(*row - 1);
    }
    reset();
}

void DatabaseListModel::swapWithNext(int row)
{
    // For row 0 this exchanges fileName with the first attached file while the aliases stay. For
    // row 2, entries 1 and 2 of both lists change places.
    file(row).swap(file(row + 1));
    if (row > 0)
        action.attachAliases.swapItemsAt(row - 1, row);
    reset();
}

void DatabaseListModel::reset()
{
    // A reset also clears the view's selection, so a caller that wants to keep it must select
    // again.
    beginResetModel();
    endResetModel();
}

void DatabaseListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (index.column() == DatabaseListModel::Explorer) {
        // The button is only painted; there is no widget behind it, and editorEvent handles the
        // clicks.
        QStyleOptionButton button;
        button.text = "Explore!";
        button.state = QStyle::State_Enabled;
        button.rect = option.rect.adjusted(4, 4, -4, -4);
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    } else if (index.isValid()) {
        QItemDelegate::paint(painter, option, index);
    }
}

void DatabaseListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(index.data().toString());
    else
        QItemDelegate::setEditorData(editor, index);
}

bool DatabaseListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.isValid())
        return true;
    // Releases, double clicks and other events count as no button and go on to the base class.
    // Returning true marks a press as handled, so the view does not act on it as well.
    const Qt::MouseButton pressed =
        event->type() == QEvent::MouseButtonPress ? static_cast<QMouseEvent*>(event)->button() : Qt::NoButton;
    if (index.column() == DatabaseListModel::File && pressed == Qt::LeftButton) {
        chooseFile(*model, index);
    } else if (index.column() == DatabaseListModel::File && pressed == Qt::RightButton) {
        view.edit(index);
    } else if (index.column() == DatabaseListModel::Explorer && pressed != Qt::NoButton) {
        if (const QString file = index.siblingAtColumn(DatabaseListModel::File).data().toString();
            file != noFile)
            startDetached(OutsideProgram::SqliteExplorer, {action.expandFile(file)});
    } else {
        return QItemDelegate::editorEvent(event, model, option, index);
    }
    return true;
}

void DatabaseListDelegate::chooseFile(QAbstractItemModel& model, const QModelIndex& index)
{
    GlobalParameters& graph = *action.globalParameters;
    const QString shown = index.data().toString();
    const QString start = shown == noFile ? graph.dataDirRead() : action.expandFile(shown);
    const QString file =
        QFileDialog::getOpenFileName(&view, tr(databaseDialogCaption), start, tr(databaseDialogFilter));
    if (!file.isEmpty()) {
        // The directory is remembered for the next dialog, and the model gets the contracted form,
        // which expandFile turns back into a path when it is needed.
        graph.setDataDirRead(file);
        model.setData(index, graph.contractFile(file), Qt::EditRole);
    }
}

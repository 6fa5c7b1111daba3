/*
 * Presents two parallel string lists of the action as an editable table, names in column 0 and
 * declarations in column 1. The names determine the number of rows, and textsOf picks the list for
 * both reading and writing.
 */
#include "odbc/panels/ManualDeclarationsModel.h"

#include "odbc/ActionCreateTable.h"

int ManualDeclarationsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : action.manualVars.size();
}

QVariant ManualDeclarationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return QVariantList{"Variable Name", "Declaration"}.value(section);
}

QVariant ManualDeclarationsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // A row without a stored declaration reads as an empty string, as value() tolerates an index
    // past the end.
    return textsOf(index.column()).value(index.row());
}

Qt::ItemFlags ManualDeclarationsModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool ManualDeclarationsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // A graph file may hold fewer declarations than names.
    QStringList& texts = textsOf(index.column());
    // Writing to row 3 with one declaration stored appends three empty ones, so that index 3
    // exists.
    while (texts.size() <= index.row())
        texts.append("");
    texts[index.row()] = value.toString();
    emit dataChanged(index, index);
    return true;
}

void ManualDeclarationsModel::append(const QStringList& names)
{
    beginResetModel();
    // A declaration that was stored without a name is not meant for the new ones.
    action.manualDeclarations = action.manualDeclarations.mid(0, action.manualVars.size());
    // With 2 names and 3 declarations, the third declaration is already cut off, and one new name
    // gets an empty one.
    action.manualVars += names;
    while (action.manualDeclarations.size() < action.manualVars.size())
        action.manualDeclarations.append("");
    endResetModel();
}

void ManualDeclarationsModel::remove(const QVector<int>& rows)
{
    beginResetModel();
    // Goes from the last row to the first, so that a removal does not shift rows still to come: of
    // rows 1 and 3, 3 goes first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        action.manualVars.removeAt(*row);
        action.manualDeclarations.removeAt(*row);
    }
    endResetModel();
}

QStringList& ManualDeclarationsModel::textsOf(int column) const
{
    return column == 0 ? action.manualVars : action.manualDeclarations;
}

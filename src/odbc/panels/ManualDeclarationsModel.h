#pragma once

#include <QAbstractTableModel>

class ActionCreateTable;

/// The columns whose declarations the user writes by hand. It edits the action, and tells the host nothing.
class ManualDeclarationsModel : public QAbstractTableModel {
public:
    explicit ManualDeclarationsModel(ActionCreateTable& action) : action(action) {}

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void append(const QStringList& names);
    /// The rows are in ascending order.
    void remove(const QVector<int>& rows);

private:
    QStringList& textsOf(int column) const;

    ActionCreateTable& action;
};

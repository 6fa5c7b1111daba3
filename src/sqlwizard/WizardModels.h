#pragma once

#include "sqlwizard/ProfileTemplate.h"
#include "sqlwizard/Selection.h"

#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringListModel>

class SelectTableTablesModel : public QAbstractTableModel {
public:
    enum Column { Name, Schema, Type, ColumnCount };

    void setObjects(QVector<DBObjectInfo> found);
    const DBObjectInfo& object(int row) const { return objects[row]; }

    int rowCount(const QModelIndex& = {}) const override { return objects.size(); }
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    /// Qt::UserRole gives the object's kind.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<DBObjectInfo> objects;
};

/// Filters the objects by name, schema and kind. After a change of its fields, call `invalidate`.
class MySortFilterProxyModel : public QSortFilterProxyModel {
public:
    MySortFilterProxyModel() { setFilterCaseSensitivity(Qt::CaseInsensitive); }

    /// Fragments, separated by ';', of which a schema must contain one.
    void setSchemaFilter(const QString& text) { schemaFilter = text.split(';', Qt::SkipEmptyParts); }

    bool showSystem = false;
    int kindFilter = ShowAllKinds;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QStringList schemaFilter;
};

/// Shows, and changes, the columns of a selection.
class SelectTableColumnsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Tick, Sort, Operation, Name, Type, Length, ColumnCount };

    explicit SelectTableColumnsModel(Selection& selection) : selection(selection) {}

    /// Lets `change` do anything to the selection, and shows the result.
    void change(const std::function<void()>& change);

    int rowCount(const QModelIndex& = {}) const override { return selection.columns.size(); }
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    /// Sets a tick. In the two columns after it, only announces that the row's record was changed.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void changed();

private:
    Selection& selection;
};

/// Filters the columns by name.
class ColumnsProxyModel : public QSortFilterProxyModel {
public:
    explicit ColumnsProxyModel(bool hidesAllColumnsRow);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    bool hidesAllColumnsRow;
};

class SchemaNamesModel : public QStringListModel {
public:
    QVariant data(const QModelIndex& index, int role) const override;

    QSet<QString> systemSchemas; ///< in upper case; they are shown in red
};

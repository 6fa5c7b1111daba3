#pragma once

// The table of a reader's databases: the main one in row 0, then those to attach.

#include <QAbstractTableModel>
#include <QItemDelegate>

class ActionReadSQLite;
class QAbstractItemView;
class UpdateClassWidget;

/// Reads and writes the action's own fields.
class DatabaseListModel : public QAbstractTableModel {
public:
    enum Column { File, Alias, Explorer, ColumnCount };

    DatabaseListModel(UpdateClassWidget& panel, ActionReadSQLite& action) : panel(panel), action(action) {}

    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // These leave it to the caller to tell the host.
    void attach(const QStringList& files);
    /// The rows in ascending order. The main database stays.
    void remove(const QVector<int>& rows);
    /// Exchanges a row with the next. The main database keeps its name, and the first alias its place.
    void swapWithNext(int row);
    /// Shows what has changed in the action.
    void reset();

private:
    QString& file(int row) const;

    UpdateClassWidget& panel;
    ActionReadSQLite& action;
};

/// A left click on a file chooses another, and a right click edits its name. The last column holds buttons.
class DatabaseListDelegate : public QItemDelegate {
public:
    DatabaseListDelegate(QAbstractItemView& view, ActionReadSQLite& action) : view(view), action(action) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void chooseFile(QAbstractItemModel& model, const QModelIndex& index);

    QAbstractItemView& view;
    ActionReadSQLite& action;
};

// For the file dialogs of the list.
inline constexpr char databaseDialogCaption[] = "Open SQLite Database files";
inline constexpr char databaseDialogFilter[] = "SQLite Database(*.sqlite *db3);; All files (*.*)";

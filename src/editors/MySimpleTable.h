#pragma once

#include <QTableView>

/// A table whose header clicks step through ascending, descending and unsorted, and whose only keys
/// are Ctrl+C and Ctrl+A.
class MySimpleTable : public QTableView {
    Q_OBJECT

public:
    explicit MySimpleTable(QWidget* parent = nullptr);

    void setSortable(bool on);

public slots:
    void columnClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum SortState : qint8 { Unsorted, Ascending, Descending };

    SortState sortState = Unsorted; ///< one for the whole table: another column goes on with the cycle
    bool sortable = true;
};

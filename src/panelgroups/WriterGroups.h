#pragma once

// The groups that the panels of the writers share. They notify as their panel usually does.

#include "common/FormWidget.h"
#include "common/PanelBindings.h"

#include <QGroupBox>

namespace Ui {
class ColumnNamesGroup;
class CommitOptions;
class RowSelectionGroup;
} // namespace Ui

/// "Row Selection": all rows, or those that hold a value in a column.
class RowSelectionGroup : public FormWidget<QGroupBox, Ui::RowSelectionGroup> {
public:
    explicit RowSelectionGroup(QWidget* parent);

    void bindTo(PanelBindings& bind, bool& writeAllRows, QString& testCol, QString& testValue);
};

/// "Column Names": their quotes, and what they may hold.
class ColumnNamesGroup : public FormWidget<QGroupBox, Ui::ColumnNamesGroup> {
public:
    explicit ColumnNamesGroup(QWidget* parent);

    void bindTo(PanelBindings& bind, QString& quote, bool& allowStrangeChars);
};

/// The rows of a block and of a transaction, which holds at least one block.
class CommitOptions : public FormWidget<QWidget, Ui::CommitOptions> {
public:
    explicit CommitOptions(QWidget* parent);

    /// A `commitInterval` of 0 is auto-commit.
    void bindTo(PanelBindings& bind, int& blockSize, int& commitInterval);
    /// Also offers the isolation level.
    void bindIsolation(PanelBindings& bind, int& isolationLevel);
    /// Words the labels for "Insert", "Update" or "Delete".
    void showOperation(const QString& verb);

private:
    void bindTransactions(PanelBindings& bind, int& commitInterval);
    void fitCommitSizeTo(int blockSize);

    /// What transactions start with when they are switched on.
    int lastCommitSize = 1000;
};

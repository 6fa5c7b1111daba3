/*
 * Binds the option groups shared by writer panels to the fields of their action. Most of the logic
 * keeps the commit size at or above the block size, and keeps 0 in `commitInterval` as the sign of
 * auto-commit although the spin box still shows a number. The last size used is remembered, so
 * that switching transactions off and on again brings it back.
 */
#include "panelgroups/WriterGroups.h"

#include "ui_ColumnNamesGroup.h"
#include "ui_CommitOptions.h"
#include "ui_RowSelectionGroup.h"

RowSelectionGroup::RowSelectionGroup(QWidget* parent) : FormWidget(parent) {}

void RowSelectionGroup::bindTo(PanelBindings& bind, bool& writeAllRows, QString& testCol, QString& testValue)
{
    bind.radios({ui->rbWriteAllRows, ui->rbWriteSelectedRows}, writeAllRows, {true, false});
    bind.column(ui->pbTestVar, testCol);
    bind.text(ui->leEqualValue, testValue);
}

ColumnNamesGroup::ColumnNamesGroup(QWidget* parent) : FormWidget(parent) {}

void ColumnNamesGroup::bindTo(PanelBindings& bind, QString& quote, bool& allowStrangeChars)
{
    // The list follows the order of the combo's entries: "[" belongs to index 2.
    bind.combo(ui->cmbQuotes, indexOrFirst(quote, {"", "\"", "[", "`"}));
    bind.check(ui->cbAllowStrangeChars, allowStrangeChars);
}

CommitOptions::CommitOptions(QWidget* parent) : FormWidget(parent) {}

void CommitOptions::bindTo(PanelBindings& bind, int& blockSize, int& commitInterval)
{
    // The remembered size is raised before the minimum moves the spin box, because in auto-commit
    // the box's own handler ignores the change. With a commit size of 1000, a block size of 5000
    // makes both the remembered size and the box 5000.
    bind.number(ui->spBufferRowSize, blockSize).then([this, &blockSize] {
        if (ui->spCommitSize->value() < blockSize)
            lastCommitSize = blockSize;
        fitCommitSizeTo(blockSize);
    });
    // The limits and the stored interval are set before `bindTransactions` connects the box, so
    // loading them does not count as an edit.
    fitCommitSizeTo(ui->spBufferRowSize->value());
    if (commitInterval != 0)
        ui->spCommitSize->setValue(commitInterval);
    bindTransactions(bind, commitInterval);
    bind.onApply([this, &blockSize, &commitInterval] {
        blockSize = ui->spBufferRowSize->value();
        // The box holds a number even in auto-commit, so it is read only when the interval is not
        // 0.
        if (commitInterval != 0)
            commitInterval = ui->spCommitSize->value();
    });
}

void CommitOptions::bindTransactions(PanelBindings& bind, int& commitInterval)
{
    const auto isOn = [&commitInterval] { return commitInterval != 0; };
    const auto switchTo = [this, &commitInterval](int on) {
        // With the interval at 0, `isOn` is false while `setValue` emits its signal, and the
        // handler below does not report a second change.
        commitInterval = 0;
        if (on) {
            ui->spCommitSize->setValue(lastCommitSize);
            // The value is read back because the box may have raised it: 1000 becomes 5000 when
            // the minimum is 5000.
            commitInterval = lastCommitSize = ui->spCommitSize->value();
        }
    };
    bind.radios({ui->rbAutoCommit, ui->rbTransaction}, {isOn, switchTo});
    bind.enabledWhen({ui->spCommitSize, ui->lblIsolation, ui->cmbIsolationLevel}, isOn);
    connect(ui->spCommitSize, qOverload<int>(&QSpinBox::valueChanged), this,
            [this, isOn, &bind, &commitInterval](int size) {
                if (isOn()) {
                    commitInterval = lastCommitSize = size;
                    bind.changed(Notify::Document);
                }
            });
}

void CommitOptions::fitCommitSizeTo(int blockSize)
{
    ui->spCommitSize->setMinimum(blockSize);
    // The arrows move by whole blocks: a block size of 1000 gives 1000, 2000, 3000. A typed number
    // may lie in between.
    ui->spCommitSize->setSingleStep(blockSize);
}

void CommitOptions::bindIsolation(PanelBindings& bind, int& isolationLevel)
{
    ui->lblIsolation->show();
    ui->cmbIsolationLevel->show();
    bind.combo(ui->cmbIsolationLevel, isolationLevel);
}

void CommitOptions::showOperation(const QString& verb)
{
    ui->labelBulk->setText("BULK operations: " + verb);
    ui->rbAutoCommit->setText(QString("Use auto-commit (i.e. one \"%1\" = one commit)").arg(verb.toLower()));
    ui->rbTransaction->setText(QString("Group N \"%1's\" inside one transaction. N=?").arg(verb));
}

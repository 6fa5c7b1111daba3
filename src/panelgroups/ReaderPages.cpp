/*
 * Ties three sources of SQL to the fields of an action and switches between their pages. The
 * bindings store an edit when its editor reports the end of it, whereas the script test and the
 * script template read the editors directly and so also see text that is not stored yet.
 */
#include "panelgroups/ReaderPages.h"

#include "common/GetSqlScript.h"
#include "editors/SqlHighlighter.h"
#include "host/ActionItem.h"
#include "ui_ReaderPages.h"

ReaderPages::ReaderPages(QWidget* parent) : FormWidget(parent)
{
    new SqlHighlighter(ui->pteQuery->document());
}

void ReaderPages::bindTo(PanelBindings& bind, const QString& label, QString& sql, QString& script,
                         int& maxRuns, QString& column)
{
    bind.editor(ui->pteQuery, &KPlainTextEdit::editingFinished, sql);
    bind.editor(ui->pteJava, &ScriptEdit::focusLost, script);
    bind.number(ui->sbMaxRun, maxRuns);
    bind.column(ui->pbSQLColumn, column);
    connect(ui->pbTest, &QPushButton::clicked, this,
            [this, &bind, label] { testGetSQLScript(&bind.action, ui->pteJava->toPlainText(), label); });
}

void ReaderPages::showPage(Page page, ActionItem& action)
{
    // The values of `Page` serve as indexes into the stack, so their order has to match the pages
    // of the form.
    setCurrentIndex(page);
    action.nInputPins = page == Column ? 1 : 0;
    if (page == Script && ui->pteJava->document()->isEmpty())
        ui->pteJava->setPlainText(defaultGetSQLScript(ui->pteQuery->toPlainText()));
}

void ReaderPages::typeSql(const QString& sql)
{
    ui->pteQuery->setPlainText(sql);
}

void ReaderPages::addBelowColumn(QWidget* widget)
{
    auto* grid = static_cast<QGridLayout*>(ui->page_3->layout());
    // The last item of the grid has to be the spacer. It is taken out and put back in row 2, so
    // that row 1 is free for the widget; there is room for one such widget.
    QLayoutItem* spacer = grid->takeAt(grid->count() - 1);
    grid->addWidget(widget, 1, 0, 1, 2);
    grid->addItem(spacer, 2, 0, 1, 2);
}

// The wizard's side of the statement: the chosen table, its columns and the SQL box.

#include "editors/ItemViews.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "ui_Interface_SelectTable.h"

#include <QScopedValueRollback>

void Interface_SelectTable::slotSelectTable(const QModelIndex& index)
{
    // The view shows a proxy, whose rows differ from those of tablesModel once it sorts or
    // filters.
    const DBObjectInfo& object = tablesModel.object(tablesProxy.mapToSource(index).row());
    selection.table.name = object.name;
    selection.table.schema = object.schema;
    describeTable();
}

void Interface_SelectTable::on_cmbTablePrefix_currentIndexChanged(int index)
{
    // showParsedSelection() sets `loading` while it fills the widgets; without this test its own
    // change would describe the table again in the middle of a parse.
    if (loading)
        return;
    selection.table.prefix = index;
    describeTable();
}

void Interface_SelectTable::on_leTableLabel_textChanged(const QString& text)
{
    if (loading)
        return;
    selection.label = text.trimmed();
    generateSQL();
}

/// Lists the chosen table's columns. What was chosen for a column of the same name stays.
void Interface_SelectTable::describeTable()
{
    const TableReference& table = selection.table;
    DBColumns columns = source->getColumns(scope().database, table.schema, table.name);
    // Fewer than two rows means at most the "*" row, so the catalogue gave no columns. The profile
    // may then supply a query whose result is described instead.
    if (columns.size() < 2 && !table.name.isEmpty() && profile)
        if (const QString sql = profile->describeSQL(qualifiedTableName()); !sql.isEmpty())
            columns = source->describeSQL(sql);
    // The old choices are carried into the new list before it replaces the old one, which is their
    // only source.
    applyParsedColumns(columns, selection.columns);
    columnsModel.change([&] { selection.columns = columns; });
}

void Interface_SelectTable::on_pteSQL_editingFinished()
{
    // Copied first, because parseSQL() overwrites the table.
    const TableReference before = selection.table;
    const DBColumns parsed = selection.parseSQL(ui->pteSQL->toPlainText());
    showParsedSelection();
    // Among the columns of the old table, those of the new one would be dropped from the statement.
    if (selection.table != before)
        describeTable();
    applyParsed(parsed);
}

void Interface_SelectTable::showParsedSelection()
{
    // The setters below emit their signals at once, inside this scope; the guard restores the
    // previous value on leaving it.
    const QScopedValueRollback guard(loading, true);
    ui->cbGroupByMode->setChecked(selection.groupByMode);
    ui->leTableLabel->setText(selection.label);
    ui->cmbTablePrefix->setCurrentIndex(selection.table.prefix);
    if (selection.table.prefix == TableReference::DatabaseAndSchema)
        ui->cmbDBNames->setEditText(selection.table.database);
}

void Interface_SelectTable::applyParsed(const DBColumns& parsed)
{
    columnsModel.change([&] {
        // A statement that yields no columns falls back to a tick on the first record, "*",
        // provided that there is a list at all.
        if (!parsed.isEmpty())
            applyParsedColumns(selection.columns, parsed);
        else if (!selection.columns.isEmpty())
            selection.columns[0].flags[DBColumnInfo::Ticked] = 1;
    });
}

QString Interface_SelectTable::qualifiedTableName()
{
    // Stores the database as well as returning the name, so a call has a side effect on the
    // selection.
    selection.table.database = scope().database;
    return selection.table.qualifiedTableName(identifierQuote());
}

void Interface_SelectTable::generateSQL()
{
    // Must come before selection.generateSQL(), which reads the database stored by this call.
    const QString name = qualifiedTableName();
    ui->labelTableName->setText(name.isEmpty() ? name : "  " + name);
    ui->tableViewColumns->setColumnHidden(SelectTableColumnsModel::Operation, !selection.groupByMode);
    ui->pteSQL->setPlainText(selection.generateSQL(identifierQuote()));
}

void Interface_SelectTable::on_cbActiveFilter_clicked(bool ticked)
{
    // An empty filter string matches all rows, so clearing the box shows the whole list without
    // losing the typed text.
    columnsProxy.setFilterFixedString(ticked ? ui->leFilterColumns->text() : QString());
}

void Interface_SelectTable::on_leFilterColumns_textChanged()
{
    ui->cbActiveFilter->setChecked(true);
    // setChecked() does not emit clicked(), so the filter has to be applied by hand.
    on_cbActiveFilter_clicked(true);
}

void Interface_SelectTable::on_pbSelectAll_clicked()
{
    QTableView* view = ui->tableViewColumns;
    view->setFocus();
    // The button toggles: with something selected it clears, otherwise it selects all.
    if (view->selectionModel()->hasSelection())
        view->clearSelection();
    else
        view->selectAll();
}

void Interface_SelectTable::on_pbReset_clicked()
{
    ui->cbGroupByMode->setChecked(false);
    columnsModel.change([this] {
        // Set here because unchecking the box from code does not run on_cbGroupByMode_clicked().
        selection.groupByMode = false;
        for (DBColumnInfo& column : selection.columns) {
            // The first flag becomes 1 for the "*" record and 0 for the others, and the remaining
            // flags become 0, sort order included.
            column.flags = {column.isAllColumns()};
            column.aliases.clear();
        }
    });
}

void Interface_SelectTable::on_pbCheck_clicked()
{
    bool ticksOthers = false;
    changeSelectedColumns([&](DBColumnInfo& column) {
        if (selection.groupByMode) {
            // The flag is added to those already set, so a column keeps its other aggregates.
            column.flags[column.isAllColumns() ? DBColumnInfo::Count : DBColumnInfo::Avg] = 1;
            return;
        }
        column.flags[DBColumnInfo::Ticked] = 1;
        ticksOthers |= !column.isAllColumns();
        // "*" stays ticked only while no other column has been among the selected ones. With rows
        // 0 and 3 selected, row 3 clears the tick that row 0 set; in the opposite order row 0
        // clears its own.
        selection.columns[0].flags[DBColumnInfo::Ticked] = !ticksOthers;
    });
}

void Interface_SelectTable::on_pbUncheck_clicked()
{
    // This drops sort order and aggregates along with the tick, but leaves the aliases.
    changeSelectedColumns([](DBColumnInfo& column) { column.flags = {}; });
}

void Interface_SelectTable::changeSelectedColumns(const std::function<void(DBColumnInfo&)>& change)
{
    const QVector<int> viewRows = getSelectedRows(ui->tableViewColumns);
    if (viewRows.isEmpty())
        return;
    QVector<int> records;
    // All rows are mapped before the change, since the proxy may order or filter them differently
    // afterwards.
    for (const int row : viewRows)
        records.append(columnsProxy.mapToSource(columnsProxy.index(row, 0)).row());
    columnsModel.change([&] {
        for (const int record : std::as_const(records))
            change(selection.columns[record]);
    });
    // Selects the same view rows again, so that a further button press can act on them.
    selectRows(ui->tableViewColumns, viewRows);
}

void Interface_SelectTable::on_cbGroupByMode_clicked(bool ticked)
{
    columnsModel.change([&] {
        selection.groupByMode = ticked;
        // "*" trades its tick for count(*), matching the delegate, which refuses that tick in
        // group mode. Leaving the mode does not undo this.
        if (ticked && !selection.columns.isEmpty()) {
            selection.columns[0].flags[DBColumnInfo::Ticked] = 0;
            selection.columns[0].flags[DBColumnInfo::Count] = 1;
        }
    });
}

/*
 * Feeds the wizard's lists of tables, columns and schemas, and decides which rows the proxies let
 * through. The table model owns its objects, while the column model works directly on a
 * `Selection` that it holds by reference and that must outlive it. Edits of the columns come in
 * through `change` or `setData`, and both end with the signal `changed`. `MySortFilterProxyModel`
 * reads schema and kind through the source's column numbers and roles, so it needs a
 * `SelectTableTablesModel` as its source.
 */
#include "sqlwizard/WizardModels.h"

#include <QColor>

namespace {

bool isTextRole(int role)
{
    return role == Qt::DisplayRole || role == Qt::ToolTipRole;
}

QVariant heading(const QStringList& headings, int section, Qt::Orientation orientation, int role)
{
    return orientation == Qt::Horizontal && isTextRole(role) ? headings.value(section) : QVariant();
}

// The comparisons rely on the numeric order of the Show constants, so reordering them or inserting
// one changes which rows pass. The system kinds need `showSystem` as well.
bool showsKind(int filter, bool showSystem, int kind)
{
    switch (kind) {
    case DBObjectInfo::Table:
        return filter < ShowViews;
    case DBObjectInfo::SystemTable:
        return showSystem && filter < ShowViews;
    case DBObjectInfo::View:
        return filter >= ShowTablesAndViews && filter <= ShowAllViews;
    case DBObjectInfo::SystemView:
        return showSystem && filter >= ShowTablesAndViews && filter <= ShowMaterializedViews;
    case DBObjectInfo::MaterializedView:
        return filter == ShowAllKinds || filter == ShowAllViews || filter == ShowMaterializedViews;
    default:
        return filter == ShowUnknown;
    }
}

} // namespace

void SelectTableTablesModel::setObjects(QVector<DBObjectInfo> found)
{
    // The vector changes only between the two reset calls, so that views and proxies drop their
    // old indexes and ask for the rows again.
    beginResetModel();
    objects = std::move(found);
    endResetModel();
}

QVariant SelectTableTablesModel::data(const QModelIndex& index, int role) const
{
    // `kind` is the index into this list, so the names must stand in the order of its values, and
    // a new kind needs a name here.
    static const QStringList kindNames{"normal table", "system table",      "view",
                                       "system view",  "materialized view", "unknown"};
    if (!index.isValid())
        return {};
    const DBObjectInfo& shown = object(index.row());
    // Answered before the check for text roles and for whichever column is asked, which lets the
    // proxy read the kind from its schema index.
    if (role == Qt::UserRole)
        return shown.kind;
    if (!isTextRole(role))
        return {};
    return index.column() == Name     ? shown.name
           : index.column() == Schema ? shown.schema
                                      : kindNames[shown.kind];
}

QVariant SelectTableTablesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return heading({"Table Name", "Schema", "Type"}, section, orientation, role);
}

bool MySortFilterProxyModel::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    const QModelIndex index = sourceModel()->index(row, SelectTableTablesModel::Schema, parent);
    const QString schema = index.data().toString();
    const auto isInSchema = [&](const QString& fragment) {
        return schema.contains(fragment, Qt::CaseInsensitive);
    };
    // The base class matches the name, and all three tests must hold. With the schema filter
    // "dbo;sa", a schema SALES passes because it contains "sa" in some case; without fragments
    // every schema does.
    return QSortFilterProxyModel::filterAcceptsRow(row, parent) &&
           (schemaFilter.isEmpty() || std::ranges::any_of(schemaFilter, isInSchema)) &&
           showsKind(kindFilter, showSystem, index.data(Qt::UserRole).toInt());
}

// The reset encloses the callback, so it may add or remove columns as well as alter them.
// `changed` comes last, when the model can be read again.
void SelectTableColumnsModel::change(const std::function<void()>& change)
{
    beginResetModel();
    change();
    endResetModel();
    emit changed();
}

QVariant SelectTableColumnsModel::data(const QModelIndex& index, int role) const
{
    // The tool tips of the first two columns stay empty.
    if (!index.isValid() || !isTextRole(role) || (role == Qt::ToolTipRole && index.column() < Operation))
        return {};
    const DBColumnInfo& column = selection.columns.at(index.row());
    // The column's alias is kept under the key `Ticked`; it is seen only in the name's tool tip.
    const QString alias = column.aliases.value(DBColumnInfo::Ticked);
    const int sort = column.flags[DBColumnInfo::Sort];
    switch (index.column()) {
    case Tick:
        return int(column.flags[DBColumnInfo::Ticked]);
    case Sort:
        return sort == DBColumnInfo::Unsorted ? "" : sort == DBColumnInfo::Ascending ? " A" : " D";
    case Operation:
        return column.aggregateLetters();
    case Name:
        return role == Qt::ToolTipRole && !alias.isEmpty() ? "ALIAS: " + alias : column.name;
    case Type:
        return column.type;
    default:
        // A negative size means that there is no length to show.
        return column.size < 0 ? QVariant("") : column.size;
    }
}

bool SelectTableColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() > Operation)
        return false;
    if (index.column() == Tick) {
        selection.columns[index.row()].flags[DBColumnInfo::Ticked] = value.toBool();
        // Ticking a single column unticks row 0: a tick in row 3 clears the flag in row 0 and
        // announces that cell too, as it lies outside the range announced below. Clearing a tick
        // leaves row 0 as it is.
        if (value.toBool() && index.row() > 0) {
            selection.columns[0].flags[DBColumnInfo::Ticked] = 0;
            emit dataChanged(index.siblingAtRow(0), index.siblingAtRow(0));
        }
    }
    // The range reaches as far as `Name` because that cell's tool tip holds the alias.
    emit dataChanged(index.siblingAtColumn(Tick), index.siblingAtColumn(Name));
    emit changed();
    return true;
}

QVariant SelectTableColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The first heading follows `groupByMode`, so switch that mode inside `change`, whose reset
    // makes the views read the headings again.
    return heading(
        {selection.groupByMode ? "GroupBy" : "Selected", "Sort", "Operation", "Name", "Type", "Length"},
        section, orientation, role);
}

Qt::ItemFlags SelectTableColumnsModel::flags(const QModelIndex& index) const
{
    // An invalid index has column -1, which would pass the comparison alone. The comparison counts
    // on the three editable columns being the first.
    return QAbstractTableModel::flags(index).setFlag(Qt::ItemIsEditable,
                                                     index.isValid() && index.column() <= Operation);
}

ColumnsProxyModel::ColumnsProxyModel(bool hidesAllColumnsRow) : hidesAllColumnsRow(hidesAllColumnsRow)
{
    setFilterKeyColumn(SelectTableColumnsModel::Name);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

bool ColumnsProxyModel::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    // `row` counts in the source model, so sorting the proxy does not alter which row is hidden.
    return (row > 0 || !hidesAllColumnsRow) && QSortFilterProxyModel::filterAcceptsRow(row, parent);
}

QVariant SchemaNamesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::ForegroundRole)
        return QStringListModel::data(index, role);
    // `index.data()` comes back to this method with the display role, which the base class
    // answers, so the call does not go round in circles.
    return QColor(systemSchemas.contains(index.data().toString().toUpper()) ? 200 : 0, 0, 0);
}

#include "odbc/ColumnSurvey.h"

ColumnSurvey::ColumnSurvey(const PinOutMetaData& declared) : declared(declared)
{
    for (int i = 0; i < declared.types.size(); ++i) {
        if (declared.types[i].type == 'U')
            textColumns.push_back({i});
        else if (declared.types[i].type == 'K')
            keyColumns.push_back({i});
    }
}

PinOutMetaData ColumnSurvey::unexamined() const
{
    PinOutMetaData meta = declared;
    for (MetaInfo& type : meta.types)
        type.length = 0;
    return meta;
}

void ColumnSurvey::updateCreateTableMeta(const OneRow& row)
{
    for (TextColumn& column : textColumns)
        column.examine(row.cell(column.index));
    for (KeyColumn& column : keyColumns)
        if (const Cell cell = row.cell(column.index); !isMissingKey(cell))
            column.largest = std::max(column.largest, cellKey(cell));
}

void ColumnSurvey::TextColumn::examine(Cell cell)
{
    const CellText cellText(cell);
    length = std::max(length, cellText.size);
    if (cellText.isMissing() || type == 'A')
        return;
    const QString text = qStringFromBytes(cell);
    bool ok = false;
    if (type == '0')
        text.toLongLong(&ok);
    if (ok)
        return;
    text.toDouble(&ok);
    type = ok ? 'F' : 'A';
}

PinOutMetaData ColumnSurvey::finalizeCreateTableMeta() const
{
    PinOutMetaData meta = unexamined();
    for (const TextColumn& column : textColumns)
        meta.types[column.index] = {column.type, column.length};
    for (const KeyColumn& column : keyColumns)
        meta.types[column.index].length = QString::number(column.largest).size() + 1;
    return meta;
}

std::vector<int> ColumnSurvey::numberColumns() const
{
    std::vector<int> indexes;
    for (const TextColumn& column : textColumns)
        if (column.type == 'F')
            indexes.push_back(column.index);
    return indexes;
}

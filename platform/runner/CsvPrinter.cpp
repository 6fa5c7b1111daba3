#include "CsvPrinter.h"

#include <cstdio>

bool CsvPrinter::print(const OneRow& row)
{
    const int count = row.numberOfColumns();
    line.resize(0);
    if (!columns || !columns->hasColumnsOf(row.metaData())) {
        columns = row.metaData();
        for (int i = 0; i < count; ++i) {
            appendText(row.colName(i));
            line += i + 1 < count ? ',' : '\n';
        }
    }
    for (int i = 0; i < count; ++i) {
        const QString value = row.col(i);
        if (row.getMetaType(i).isText() && !value.isNull())
            appendText(value);
        else
            line += value.toLatin1();
        line += i + 1 < count ? ',' : '\n';
    }
    return std::fwrite(line.constData(), 1, line.size(), stdout) == std::size_t(line.size());
}

void CsvPrinter::appendText(const QString& text)
{
    line += '"';
    line += text.toUtf8().replace('"', "\"\"");
    line += '"';
}

/*
 * Builds the CSV of a row in `line`, a buffer kept between rows, and hands it to stdio in one
 * piece, after a header if the columns differ from those last seen. Success only means that stdio
 * took the bytes; `flushOutput` reports what fails later.
 */
#include "CsvPrinter.h"

#include <cstdio>

bool CsvPrinter::print(const OneRow& row)
{
    const int count = row.numberOfColumns();
    line.clear();
    if (!columns || !columns->hasColumnsOf(row.metaData()))
        appendHeader(row);
    for (int i = 0; i < count; ++i) {
        // A missing cell leaves nothing between its commas, while an empty text becomes a pair of
        // quotes, so a reader can tell them apart.
        if (!row.isMissing(i)) {
            if (row.getMetaType(i).isText())
                appendTextCell(row.cell(i));
            else
                line += row.col(i).toStdString();
        }
        line += i + 1 < count ? ',' : '\n';
    }
    return write();
}

bool CsvPrinter::printHeader(const OneRow& row)
{
    line.clear();
    if (!columns && row.numberOfColumns() > 0)
        appendHeader(row);
    return write();
}

void CsvPrinter::appendHeader(const OneRow& row)
{
    columns = row.metaData();
    const int count = row.numberOfColumns();
    for (int i = 0; i < count; ++i) {
        appendText(row.colName(i));
        line += i + 1 < count ? ',' : '\n';
    }
}

bool CsvPrinter::write()
{
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
}

void CsvPrinter::appendText(const QString& text)
{
    line += '"';
    line += text.toUtf8().replace('"', "\"\"").toStdString();
    line += '"';
}

void CsvPrinter::appendTextCell(Cell cell)
{
    const CellText text(cell);
    // Most texts are ASCII, which is copied as it stands; the others go through QString's UTF-8.
    int quotes = 0;
    for (int i = 0; i < text.size; ++i) {
        if (text[i] >= 0x80)
            return appendText(qStringFromBytes(cell));
        quotes += text[i] == '"';
    }
    const std::size_t start = line.size();
    // `a"b` has 3 characters, 1 of them a quote, so `line` grows by 3 + 1 + 2 = 6 for `"a""b"`.
    line.resize(start + std::size_t(text.size + quotes) + 2);
    char* next = line.data() + start;
    *next++ = '"';
    for (int i = 0; i < text.size; ++i) {
        *next++ = char(text[i]);
        if (text[i] == '"')
            *next++ = '"';
    }
    *next = '"';
}

#pragma once

#include "host/CellFormat.h"

#include <QStringList>
#include <QVector>

#include <vector>

class RowBuffer;

/// A column's type: 'F' floating point, 'K' key, 'U' text, 'A' text of at most `length` units,
/// '0' integer held as text.
struct MetaInfo {
    char type = 'U';
    int length = -1;

    MetaInfo() = default;
    MetaInfo(char type, int length) : type(type), length(length) {}

    bool isText() const { return type != 'F' && type != 'K'; }
    bool operator==(const MetaInfo&) const = default;
};

/// One of the columns by which the rows of a pin are sorted.
struct SortKey {
    QString column;
    char type = 'A'; ///< by number, '0' up and '9' down; by text, 'A' up and 'Z' down; others are the host's

    bool operator==(const SortKey&) const = default;
};
using SortInfos = QVector<SortKey>;

/// The description of a pin's rows. Copies share their storage until one of them changes.
struct PinOutMetaData {
    QStringList names;
    QVector<MetaInfo> types;
    QStringList dateFormats;
    SortInfos sortInfos;

    void clear() { *this = {}; }
    void copyFrom(const PinOutMetaData& other) { *this = other; }
    /// Whether the names and the type codes are the same.
    bool hasColumnsOf(const PinOutMetaData& other) const;
};

/// A row: its description, and a pointer to a cell for each column. It owns no cell.
class OneRow {
public:
    int numberOfColumns() const { return int(cells.size()); }
    /// Keeps the first columns; a new one has no name, the type 'U' and a missing cell.
    void setNumberOfColumns(int count);

    const QString& colName(int i) const { return meta.names.at(i); }
    void setColName(int i, const QString& name) { meta.names[i] = name; }
    MetaInfo getMetaType(int i) const { return meta.types.at(i); }
    void setMetaType(int i, MetaInfo type) { meta.types[i] = type; }
    /// Appends a column and returns its index.
    int addColumn(const QString& name, MetaInfo type = {});
    /// Negative when absent. A name in the same letter case wins over one in another.
    int getIndexOfColumn(const QString& name) const;

    const PinOutMetaData& metaData() const { return meta; }
    const QVector<MetaInfo>& vMetaData() const { return meta.types; }
    QStringList getColNamesDeep() const { return meta.names; }
    QStringList getDateFormatDeep() const { return meta.dateFormats; }
    QVector<MetaInfo> getMetaDataDeep() const { return meta.types; }
    SortInfos getSortInfosDeep() const { return meta.sortInfos; }
    void setSortInfos(const SortInfos& sortInfos) { meta.sortInfos = sortInfos; }
    /// One type for each column.
    void setMetaData(const QVector<MetaInfo>& types) { meta.types = types; }
    /// Takes the whole description; the cells are then to be set.
    void copyMeta(const PinOutMetaData& description);
    /// Takes the other row's description and points at its cells. Cheap enough for every row.
    void copyFrom(const OneRow& other) { *this = other; }

    Cell cell(int i) const { return cells[i]; }
    const Cell* getAllCol() const { return cells.data(); }
    Cell* getAllColForWrite() { return cells.data(); }
    int totalLengthField(int i) const { return cellBytes(getMetaType(i).type, cells[i]); }
    bool isMissing(int i) const { return isMissingCell(getMetaType(i).type, cells[i]); }

    /// A cell of any type as text, numbers in their shortest exact form; null when missing.
    QString col(int i) const;
    /// A cell of any type as a number; the missing double, and not ok, when it holds none.
    double colAsDouble(int i, bool* ok) const;
    /// A text that is equal for equal cells of a column; a missing cell equals no present one.
    QString colForHash(int i) const;
    void setColAsString(int i, RowBuffer* buffer, const QString& text);

private:
    PinOutMetaData meta;
    std::vector<Cell> cells;
};

/// The shortest text that reads back as the same double.
QString shortestText(double value);

#pragma once

#include "com/ComObject.h"
#include "provider/Accessors.h"

struct RowsetColumn {
    QString name;
    DBTYPE type = DBTYPE_WSTR;
    DBLENGTH size = 0;
    std::uint32_t flags = 0;
    std::uint8_t precision = 255;
    std::uint8_t scale = 255;
};

/// A value as a provider holds it. It does not own its text.
struct RowsetValue {
    /// A rounded number is the nearest double to a value that no double holds, such as an integer beyond
    /// 2^53.
    enum class Kind : std::uint32_t { Null, Number, RoundedNumber, Text, CutText, Unconvertible };

    static RowsetValue ofNumber(double number, bool isRounded = false)
    {
        return {.kind = isRounded ? Kind::RoundedNumber : Kind::Number, .number = number};
    }
    static RowsetValue ofText(const void* units, std::size_t size, bool isCut = false)
    {
        return {.kind = isCut ? Kind::CutText : Kind::Text, .size = std::uint32_t(size), .units = units};
    }

    Kind kind = Kind::Null;
    std::uint32_t size = 0;
    union {
        double number = 0;
        const void* units; ///< UTF-16, perhaps not aligned
    };
};

/// A forward-only rowset: handles, accessors and conversions, over the blocks of rows of a subclass.
class Rowset : public IRowset, public IColumnsInfo, public Accessors {
public:
    using Interfaces = InterfaceList<IRowset, IColumnsInfo, IAccessor>;

    HRESULT GetColumnInfo(DBORDINAL* count, DBCOLUMNINFO** info, OLECHAR** names) override;
    HRESULT GetNextRows(HCHAPTER chapter, DBROWCOUNT skip, DBROWCOUNT count, DBCOUNTITEM* obtained,
                        HROW** rows) override;
    HRESULT GetData(HROW row, HACCESSOR accessor, void* record) override;
    HRESULT ReleaseRows(DBCOUNTITEM count, const HROW* rows, const std::uint32_t* options,
                        unsigned* referencesLeft, DBROWSTATUS* statuses) override;

protected:
    explicit Rowset(std::vector<RowsetColumn> columns) : columns(std::move(columns)) {}

    /// Replaces the block by the next, of about `wanted` rows; of none at the end.
    virtual HRESULT fetchBlock(std::size_t wanted, std::size_t& rowCount) = 0;
    /// The values of a row of the block, valid until the next call. Null after an error, which it raises.
    virtual const RowsetValue* valuesOf(std::size_t row) = 0;

    const std::vector<RowsetColumn> columns;

private:
    DBORDINAL lastOrdinal() const override { return columns.size(); }
    bool isHeld(HROW row) const { return heldCount > 0 && row >= firstHeld && row < nextRow; }
    static HRESULT refuseRow() { return refuse(DB_E_BADROWHANDLE, "The row handle is not valid."); }

    // A row's handle is its number, counted from 1.
    HROW blockStart = 1;
    HROW blockEnd = 1;
    HROW firstHeld = 1;
    HROW nextRow = 1;
    std::size_t heldCount = 0;
    bool hasEnded = false;
};

#pragma once

#include "odbc/UpsertColumns.h"
#include "odbcapi/ParameterBlock.h"

/// A lone surrogate counts as a character of three bytes.
int utf8LengthOfUtf16(const CellText& text);
void utf16ToUtf8(const CellText& text, unsigned char* out);

/// Copies the cells of upsertODBC's input rows into its parameter block, texts in the chosen encoding.
/// A true result means that it has failed the run.
class ParameterFiller {
public:
    ParameterFiller(ActionUpsertODBC& action, const UpsertColumns& columns, ParameterBlock& block,
                    const OdbcDriver& driver)
        : action(action), columns(columns), block(block), driver(driver)
    {
    }

    /// Gives the block its columns, wide enough for this row.
    bool setUp(const OneRow& row, const std::vector<ParamDescription>& descriptions);
    bool add(const OneRow& row);

private:
    SQLSMALLINT cTypeOf(char type) const;
    void setValue(int k, char type, Cell cell);
    void setText(int k, const CellText& text);
    void setLatin1(int k, const CellText& text);
    void warnOfNul(int k, const CellText& text);
    bool failForMemory(const QString& column);

    ActionUpsertODBC& action;
    const UpsertColumns& columns;
    ParameterBlock& block;
    OdbcDriver driver;
    bool hasWarnedOfLatin1 = false;
    bool hasWarnedOfNul = false;
};

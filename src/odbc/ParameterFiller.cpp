/*
 * Moves input cells into the parameter block of a bulk statement, converting texts to UTF-16,
 * UTF-8 or Latin1. `setUp` has to come first, as it creates one block column per parameter in the
 * order of `paramInputColumns`; `add` then fills the same positions for each row. A text is
 * measured before its slot is requested, so measuring and writing must agree on the length. The
 * warnings about characters that cannot be sent appear once per filler.
 */
#include "odbc/ParameterFiller.h"

namespace {

// Joins a surrogate pair into one code point, so D83D DE00 is visited once as 1F600. A lone
// surrogate is passed on unchanged.
template<class Visit>
void forEachCodePoint(const CellText& text, Visit visit)
{
    for (int i = 0; i < text.size; ++i) {
        char32_t code = text[i];
        if (QChar::isHighSurrogate(code) && i + 1 < text.size && QChar::isLowSurrogate(text[i + 1]))
            code = QChar::surrogateToUcs4(char16_t(code), text[++i]);
        visit(code);
    }
}

// A lone surrogate lies between 0x800 and 0xFFFF and so takes three bytes.
int utf8Length(char32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

} // namespace

int utf8LengthOfUtf16(const CellText& text)
{
    int length = 0;
    forEachCodePoint(text, [&](char32_t code) { length += utf8Length(code); });
    return length;
}

// Writes no terminator and checks no bound: `out` must have room for `utf8LengthOfUtf16(text)`
// bytes. For U+00E9 one byte follows, so the lead is C0 | 3 = C3 and the next 80 | 29 = A9.
void utf16ToUtf8(const CellText& text, unsigned char* out)
{
    forEachCodePoint(text, [&](char32_t code) {
        constexpr unsigned char leadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
        int following = utf8Length(code) - 1;
        *out++ = leadBits[following] | code >> 6 * following;
        while (following-- > 0)
            *out++ = 0x80 | (code >> 6 * following & 0x3F);
    });
}

// `descriptions` must hold an entry for each parameter, in the same order as `paramInputColumns`.
bool ParameterFiller::setUp(const OneRow& row, const std::vector<ParamDescription>& descriptions)
{
    for (int k = 0; k < columns.paramInputColumns.size(); ++k) {
        const int column = columns.paramInputColumns[k];
        const SQLSMALLINT cType = cTypeOf(row.getMetaType(column).type);
        if (cType == SQL_C_DEFAULT)
            return action.fail("Unsupported char encoding");
        // Ten letters é fill a described size of 10 characters but take 20 bytes in UTF-8.
        ParamDescription binding = bindingFor(driver, cType, descriptions[k]);
        // The described size counts characters, and a driver may hold UTF-8 bytes against it.
        if (cType == SQL_C_CHAR && action.charEncoding == ActionUpsertODBC::Utf8)
            binding.columnSize = 0;
        try {
            block.addColumn(binding, row.totalLengthField(column));
        } catch (const std::bad_alloc&) {
            return failForMemory(columns.paramNames[k]);
        }
    }
    return false;
}

/// SQL_C_DEFAULT for a text in an unknown encoding.
SQLSMALLINT ParameterFiller::cTypeOf(char type) const
{
    if (type == 'F')
        return SQL_C_DOUBLE;
    if (type == 'K') // as SQL_C_ULONG, SQLite's driver would store a large key negative
        return SQL_C_SBIGINT;
    if (action.charEncoding == ActionUpsertODBC::Utf16)
        return SQL_C_WCHAR;
    // Any other encoding falls through to SQL_C_DEFAULT, which `setUp` turns into a failure before
    // a row is added.
    const bool isNarrow =
        action.charEncoding == ActionUpsertODBC::Utf8 || action.charEncoding == ActionUpsertODBC::Latin1;
    return isNarrow ? SQL_C_CHAR : SQL_C_DEFAULT;
}

bool ParameterFiller::add(const OneRow& row)
{
    for (int k = 0; k < columns.paramInputColumns.size(); ++k) {
        const int column = columns.paramInputColumns[k];
        try {
            // A long text can need more memory than `setUp` reserved, so running out is possible
            // here too. The function then leaves before `endRow`.
            setValue(k, row.getMetaType(column).type, row.cell(column));
        } catch (const std::bad_alloc&) {
            return failForMemory(QString::number(k));
        }
    }
    block.endRow();
    return false;
}

// Missing cells are sorted out first, so the number readers below do not meet them. Types other
// than F and K are sent as text.
void ParameterFiller::setValue(int k, char type, Cell cell)
{
    if (isMissingCell(type, cell))
        block.setNull(k);
    else if (type == 'F')
        block.setDouble(k, cellDouble(cell));
    else if (type == 'K')
        block.setInteger(k, cellKey(cell));
    else
        setText(k, CellText(cell));
}

void ParameterFiller::setText(int k, const CellText& text)
{
    // Texts are searched for U+0000 only until the first one is found; after that the scan is
    // spared.
    if (!driver.sendsNulCharacters(action.charEncoding == ActionUpsertODBC::Utf16) && !hasWarnedOfNul)
        warnOfNul(k, text);
    if (action.charEncoding == ActionUpsertODBC::Utf16)
        std::memcpy(block.textSlot(k, text.byteCount()), text.units, text.byteCount());
    else if (action.charEncoding == ActionUpsertODBC::Utf8)
        utf16ToUtf8(text, block.textSlot(k, utf8LengthOfUtf16(text)));
    else
        setLatin1(k, text);
}

void ParameterFiller::setLatin1(int k, const CellText& text)
{
    // The slot is sized in code points, not UTF-16 units: a surrogate pair becomes a single '?'.
    std::size_t length = 0;
    forEachCodePoint(text, [&](char32_t) { ++length; });
    unsigned char* out = block.textSlot(k, length);
    forEachCodePoint(text, [&](char32_t code) {
        *out++ = code <= 0xFF ? code : U'?';
        // The `&&` lets the flag be set only by a character that does not fit.
        if (code > 0xFF && !std::exchange(hasWarnedOfLatin1, true))
            action.warn(
                QString("WARNING upsertODBC: column '%1' holds a character that Latin1 lacks. All such "
                        "characters are written as '?'.\n")
                    .arg(columns.paramNames[k]));
    });
}

// The flag also ends the loop, at the first U+0000.
void ParameterFiller::warnOfNul(int k, const CellText& text)
{
    for (int i = 0; i < text.size && !hasWarnedOfNul; ++i)
        hasWarnedOfNul = text[i] == 0;
    if (hasWarnedOfNul)
        action.warn(QString("WARNING upsertODBC: column '%1' holds the character U+0000, which this driver "
                            "cannot send. All such texts are cut there.\n")
                        .arg(columns.paramNames[k]));
}

bool ParameterFiller::failForMemory(const QString& column)
{
    return action.fail(QString("ERROR: out of memory: Column '%1' is large and produce a high memory "
                               "consumption. Please reduce the number of rows inside the BULK operation\n")
                           .arg(column));
}

/*
 * Turns the status that OLE DB gives for a column's value into a constant text cell, so that a
 * text column shows why a value is absent. The lookup goes by the number of the status.
 */
#pragma once

#include "com/OleDBTypes.h"
#include "common/Cells.h"

/// What stands in a text column for a value that the provider could not deliver.
namespace dbStatusCells {
inline constexpr ConstantTextCell badAccessor("DBSTATUS_S_BADACCESSOR");
inline constexpr ConstantTextCell cantConvertValue("DBSTATUS_S_CANTCONVERTVALUE");
inline constexpr ConstantTextCell truncated("DBSTATUS_S_TRUNCATED");
inline constexpr ConstantTextCell signMismatch("DBSTATUS_S_SIGNMISMATCH");
inline constexpr ConstantTextCell dataOverflow("DBSTATUS_S_DATAOVERFLOW");
inline constexpr ConstantTextCell cantCreate("DBSTATUS_S_CANTCREATE");
inline constexpr ConstantTextCell unavailable("DBSTATUS_S_UNAVAILABLE");
inline constexpr ConstantTextCell permissionDenied("DBSTATUS_S_PERMISSIONDENIED");
inline constexpr ConstantTextCell integrityViolation("DBSTATUS_S_INTEGRITYVIOLATION");
inline constexpr ConstantTextCell schemaViolation("DBSTATUS_S_SCHEMAVIOLATION");
inline constexpr ConstantTextCell badStatus("DBSTATUS_S_BADSTATUS");
inline constexpr ConstantTextCell isDefault("DBSTATUS_S_DEFAULT");
inline constexpr ConstantTextCell unknownStatus("DBSTATUS_S_UNKNOWNSTATUS");

/// For any status but OK. A NULL is the missing text.
inline Cell of(DBSTATUS status)
{
    // The order is that of the DBSTATUS numbers, starting at 1, so an entry may not be moved or
    // left out. Status 3, a NULL, takes index 2, the missing text; status 4 takes index 3,
    // truncated.
    static constexpr Cell fromOne[] = {badAccessor,      cantConvertValue,   missingTextCell, truncated,
                                       signMismatch,     dataOverflow,       cantCreate,      unavailable,
                                       permissionDenied, integrityViolation, schemaViolation, badStatus,
                                       isDefault};
    // The last entry serves status 13. From 14 on, and for 0, the result is the unknown status, so
    // the index stays within the table.
    return status >= 1 && status <= std::size(fromOne) ? fromOne[status - 1] : Cell(unknownStatus);
}
} // namespace dbStatusCells

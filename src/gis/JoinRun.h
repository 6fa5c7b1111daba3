#pragma once

#include "common/HeldRows.h"
#include "gis/ActionJoinGIS.h"

#include <cmath>

/// The state of a join, for the source files of ActionJoinGIS.
struct ActionJoinGIS::Run {
    /// The id in the work table of the first kept row of B. It is far from any count or rowid that a user's
    /// query might return by mistake.
    static constexpr qint64 firstId = qint64(1) << 40;
    static constexpr char noNominal = 'z';

    /// Binds a row's nominal key, if there is one. True when it is missing.
    bool bindNominal(sqlite3_stmt* statement, int parameter, const OneRow& row, int index) const;

    WorkDatabase database;
    SqliteStatement query, boundsQuery;
    GeometryBuffer geometry;
    HeldRows rowsOfB;

    int geometryIndexA = 0, geometryIndexB = 0;
    int nominalIndexA = -1, nominalIndexB = -1;
    char nominalType = noNominal; ///< else 'F', 'K' or 'U'
    int columnCountA = 0;
    std::vector<Cell> missingCellsOfB;

    qint64 rowIndexA = 0;
    std::vector<int> matches; ///< of the current row of A, as indexes of `rowsOfB`
    std::size_t nextMatch = 0;

    CappedWarning bindErrorsOfB{"JoinGIS: some more BIND errors on pin 1 won't be reported."};
    CappedWarning insertErrorsOfB{"JoinGIS: some more GIS errors on pin 1 won't be reported."};
    CappedWarning errorsOfA{"JoinGIS: some more GIS errors on pin 0 won't be reported"};
};

inline bool ActionJoinGIS::Run::bindNominal(sqlite3_stmt* statement, int parameter, const OneRow& row,
                                            int index) const
{
    if (nominalType == noNominal)
        return false;
    const Cell cell = row.cell(index);
    if (nominalType == 'F') {
        sqlite3_bind_double(statement, parameter, cellDouble(cell));
        return !std::isfinite(cellDouble(cell));
    }
    if (nominalType == 'K') {
        sqlite3_bind_int64(statement, parameter, cellKey(cell));
        return isMissingKey(cell);
    }
    const CellText text(cell);
    sqlite3_bind_text16(statement, parameter, text.units, text.byteCount(), SQLITE_STATIC);
    return text.isMissing();
}

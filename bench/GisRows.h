#pragma once

// Rows of geometries that cost next to nothing to hand on, for the benchmarks of the GIS actions.

#include "Benchmark.h"

#include "common/Cells.h"

#include <initializer_list>
#include <vector>

/// Rows of text columns, by default "id" and "Geometry", whose cells are made once.
struct Texts {
    void add(std::initializer_list<QString> values)
    {
        std::vector<Cell>& row = rows.emplace_back();
        for (const QString& value : values)
            row.push_back(makeTextCell(cells, value));
    }
    void add(const QString& id, const QString& geometry) { add({id, geometry}); }

    QStringList columns = {"id", "Geometry"};
    RowBuffer cells;
    std::vector<std::vector<Cell>> rows;
};

/// The action must give that many rows, each with its last cell present.
void runAction(const QString& xml, std::initializer_list<const Texts*> inputs, std::size_t rowCount);

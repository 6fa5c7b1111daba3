/*
 * Plays a table into a graph one row a step, building each host cell from a test value according
 * to its column's type. `init` rewinds and publishes the metadata, and `step` then fills the
 * output row until the table is used up and carries out the chosen ending.
 */
#include "support/TableSource.h"

#include "common/Cells.h"

namespace {

Cell makeCell(RowBuffer& buffer, char type, const Value& value)
{
    if (value.isMissing())
        return missingCellOf(type);
    if (type == 'F')
        return makeDoubleCell(buffer, value.number());
    if (type == 'K')
        return makeKeyCell(buffer, std::uint32_t(value.number()));
    return makeTextCell(buffer, value.text().constData(), value.text().size());
}

} // namespace

TableSource::TableSource(Input input, GlobalParameters* parameters)
    : ActionItem(XMLNode::emptyNode(), parameters), input(std::move(input))
{
    nInputPins = 0;
}

int TableSource::init()
{
    // Starting over here lets the same source be run again from its first row.
    next = 0;
    getOutputRowForOutputPin(0)->copyMeta(input.table.metaData());
    getOutputRowForOutputPin(0)->setSortInfos(input.sortInfos);
    return 0;
}

void TableSource::setRunFunction()
{
    runFunction = [](ActionItem* self) { return static_cast<TableSource*>(self)->step(); };
}

double TableSource::computeCompletion()
{
    // An empty table counts as complete, which also avoids dividing zero by zero.
    return input.table.rows.empty() ? 1 : double(next) / double(input.table.rows.size());
}

int TableSource::step()
{
    // This comes before the end test, so the last row's cells are given up too, in the step that
    // finds no more rows.
    cells.deepReset(0);
    if (next == input.table.rows.size()) {
        hasError = input.ending == Ending::Failure;
        if (input.ending == Ending::Stop)
            globalParameters->stop();
        return 1;
    }
    cells.alloc(1); // so that numbers are not aligned by luck
    OneRow& row = *getOutputRowForOutputPin(0);
    const Row& values = input.table.rows[next++];
    // `at` throws when a row has fewer values than the table has columns.
    for (int i = 0; i < row.numberOfColumns(); ++i)
        row.getAllColForWrite()[i] = makeCell(cells, row.getMetaType(i).type, values.at(i));
    setRowReadyForOutput(0);
    return 0;
}

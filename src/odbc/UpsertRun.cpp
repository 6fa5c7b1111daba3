#include "odbc/UpsertRun.h"

#include "common/Cells.h"

bool UpsertRun::step()
{
    if (blockStatus) {
        if (nextRowToEmit < block.size())
            return emitRow();
        block.clear();
        blockStatus = nullptr;
    }
    const OneRow* row = action.getNextRowFromInPin(0);
    if (!std::exchange(isSetUp, true) && (!row || setUp(*row)))
        return true;
    return fillBlock(row);
}

bool UpsertRun::setUp(const OneRow& row)
{
    // The columns come first: a graph that cannot run must not get as far as executing SQLInit.
    if (!action.writeAllRows && filter.setUp(row, action.testCol, action.testValue))
        return action.fail("\nERROR upsertODBC: cannot find column '" + action.testCol + "' to test\n");
    if (columns.choose(action, row))
        return true;
    action.getOutputRowForOutputPin(0)->copyMeta(columns.describeUpsertOutput(action, row));
    block.setUp(row, columns.outputColumns);
    if (action.globalParameters->skipDatabaseWrites)
        return false;
    target = std::make_unique<UpsertTarget>(action, columns);
    return target->open(row);
}

bool UpsertRun::fillBlock(const OneRow* row)
{
    for (; row; row = action.getNextRowFromInPin(0)) {
        if (!target || filter.skips(*row))
            return skipRow(*row);
        if (target->add(*row))
            return true;
        block.append(*row);
        if (block.size() == action.rowSetBufferSize)
            return executeBlock();
    }
    // After a failure or a stop nothing more is written, and closing the run rolls back.
    if (!action.isRunning())
        return true;
    inputEnded = true;
    return block.size() > 0 ? executeBlock() : finish();
}

bool UpsertRun::executeBlock()
{
    rowsProcessed += block.size();
    nextRowToEmit = 0;
    blockStatus = target->executeBlock();
    return !blockStatus || emitRow();
}

bool UpsertRun::emitRow()
{
    block.restore(nextRowToEmit++, outputRow(blockStatus));
    if (nextRowToEmit < block.size())
        return false;
    return inputEnded ? finish() : target->commitIfDue();
}

bool UpsertRun::skipRow(const OneRow& row)
{
    Cell* cell = outputRow(statusCells::skipped).getAllColForWrite();
    for (int column : std::as_const(columns.outputColumns))
        *cell++ = row.cell(column);
    return false;
}

/// The row that this step hands on, with its status set.
OneRow& UpsertRun::outputRow(Cell status)
{
    action.setRowReadyForOutput(0);
    OneRow& output = *action.getOutputRowForOutputPin(0);
    output.getAllColForWrite()[columns.outputColumns.size()] = status;
    return output;
}

bool UpsertRun::finish()
{
    if (target)
        target->finish();
    target.reset();
    return true;
}

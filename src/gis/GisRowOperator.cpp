/*
 * Runs one prepared statement for each input row and hands the row on with the results. firstStep
 * uses the first row, or the bare columns of an empty input, to open the database, find the
 * geometry and let setUp of the derived class add columns and prepare the statement. It then makes
 * rowStep the step, and both pass their rows to handle, which computes and outputs them. All of
 * this shares Run, which closeRun drops.
 */
#include "gis/GisRowOperator.h"

#include <QScopedValueRollback>

void GisRowOperator::setRunFunction()
{
    // firstStep replaces itself with rowStep, so each run has to be pointed back to it.
    setStep<&GisRowOperator::firstStep>();
}

int GisRowOperator::closeRun()
{
    run.reset();
    return 0;
}

int GisRowOperator::firstStep()
{
    const OneRow* input = getNextRowFromInPin(0);
    // An input without rows still gives the output its columns, with those of the results.
    OneRow columnsOnly;
    if (!input) {
        const PinOutMetaData* columns = columnsOnInPin(0);
        if (!isRunning() || !columns || columns->names.isEmpty())
            return 1;
        columnsOnly.copyMeta(*columns);
    }
    const OneRow& first = input ? *input : columnsOnly;
    // No statement runs then, so the debug log has none to show.
    const QScopedValueRollback quiet(debug, debug && input);
    run.reset(new Run{.binder{*this, bindLabel()}});
    // The debug log shows the result of the set-up that makes the spatial tables, needed or not.
    const Metadata tables = debug ? std::max(metadata(), Metadata::Spatial) : metadata();
    if (openWorkDatabase(run->database, tables) || findGeometry(first))
        return 1;
    run->firstResult = run->geometryIndex;
    // Before setUp, because addResultColumn appends to the columns of the output.
    output().copyFrom(first);
    if (setUp(first) || !input)
        return closeRun() + 1;
    setStep<&GisRowOperator::rowStep>();
    // The row used for the set-up is also the first to be computed; it would be lost otherwise.
    return handle(*input);
}

int GisRowOperator::rowStep()
{
    if (const OneRow* input = getNextRowFromInPin(0))
        return handle(*input);
    closeRun();
    return 1;
}

int GisRowOperator::handle(const OneRow& input)
{
    Cell* cells = output().getAllColForWrite();
    Cell* results = cells + run->firstResult;
    // The results are written after the input cells, so they replace the geometry when no column
    // was added. With 3 columns and the geometry at 1, firstResult is 1; after an addition it is
    // 3.
    std::copy_n(input.getAllCol(), input.numberOfColumns(), cells);
    std::ranges::copy(run->missingResults, results);
    run->cells.reset();
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(run->statement.get());
    if (computeResults(input, results))
        setRowReadyForOutput(0);
    if (run->srids && run->srids->unknownMet) {
        hasWarning = true;
        // Taking the SRID out clears it, so the next row does not repeat it.
        const int srid = *std::exchange(run->srids->unknownMet, std::nullopt);
        run->sridWarnings->report([&] {
            return bindLabel() +
                   QString(": row %1 has a geometry of SRID %2, which SpatiaLite does not know: %3")
                       .arg(run->rowIndex)
                       .arg(srid)
                       .arg(run->missingOfUnknownSrid);
        });
    }
    ++run->rowIndex;
    return hasError;
}

bool GisRowOperator::findGeometry(const OneRow& input)
{
    return findGeometryColumn(run->geometryIndex, input, geometryCol, geometrySetting());
}

bool GisRowOperator::computeResults(const OneRow& input, Cell* results)
{
    // When either part fails, the results stay missing as handle set them, and the row is still
    // output.
    if (!bindRowGeometry(input) && sqlite3_step(run->statement.get()) == SQLITE_ROW)
        readResults(results);
    return true;
}

void GisRowOperator::readResults(Cell* results)
{
    results[0] = columnToBase64Cell(run->cells, run->statement.get(), 0);
}

void GisRowOperator::addResultColumn(const QString& name, char type)
{
    const int index = output().addColumn(name, {type, -1});
    // Holds only for the first added column, which drops the default result in the geometry's
    // place. Later ones must follow it directly, since results are written side by side from
    // firstResult.
    if (run->firstResult == run->geometryIndex) {
        run->firstResult = index;
        run->missingResults.clear();
    }
    run->missingResults.push_back(missingCellOf(type));
}

bool GisRowOperator::logAndPrepareStatement(const QString& sql)
{
    logCommand(2, sql);
    return prepareStatement(sql);
}

bool GisRowOperator::checkSrids(const QString& missing)
{
    // Call this before preparing the statement: SQLite looks functions up while it prepares.
    run->srids = std::make_unique<KnownSrids>(run->database.get());
    run->missingOfUnknownSrid = missing;
    run->sridWarnings.emplace(bindLabel() +
                              ": Some more SRIDs that SpatiaLite does not know won't be reported");
    if (const int code = registerSridFunction(run->database.get(), run->srids.get()))
        return fail("Error SQLite: " + sqliteErrorText(code));
    return false;
}

bool GisRowOperator::bindRowGeometry(const OneRow& input)
{
    return run->binder.bind(geometryFormat, run->statement.get(), input.cell(run->geometryIndex), 1,
                            run->rowIndex);
}

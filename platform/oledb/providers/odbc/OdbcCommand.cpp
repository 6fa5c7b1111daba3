/*
 * Runs a command's text in one of two ways. Without parameters the text is executed directly, and
 * its results are passed over, opened as one rowset or handed out one by one. With parameters, an
 * accessor describes the sets in the caller's memory; a writer that is kept between executions
 * takes them, and the outcome is an error report for each set instead of rows.
 */
#include "odbcprovider/OdbcCommand.h"

#include "odbcprovider/OdbcErrors.h"
#include "odbcprovider/OdbcRowset.h"

namespace {

/// A result for each statement of the text.
class MultipleResults : public IMultipleResults {
public:
    using Interfaces = InterfaceList<IMultipleResults>;

    explicit MultipleResults(std::shared_ptr<OdbcResults> results) : results(std::move(results)) {}

    HRESULT GetResult(IUnknown*, DBRESULTFLAG, IID wanted, DBROWCOUNT* rowsAffected,
                      IUnknown** rowset) override
    {
        if (rowset)
            *rowset = nullptr;
        // A rowset from an earlier call shares `results`, which makes the count 2. Moving on would
        // take the statement's current result away from under it.
        if (results.use_count() > 1)
            return raiseProviderError(DB_E_OBJECTOPEN,
                                      "The rowset of the last result has not been released.");
        const HRESULT result = results->advance();
        if (rowsAffected)
            *rowsAffected = results->rowCount;
        // A result without columns has only its row count to give, so the rowset stays null.
        if (result != S_OK || results->columns.empty() || wanted == IID_NULL || !rowset)
            return result;
        // False, because the later results are still to be fetched here; the rowset must not run
        // through them at its end.
        return createObject<OdbcRowset>(wanted, rowset, results, false);
    }

private:
    const std::shared_ptr<OdbcResults> results;
};

/// A result for each set of parameters.
class SetResults : public IMultipleResults {
public:
    using Interfaces = InterfaceList<IMultipleResults>;

    explicit SetResults(std::vector<RowErrors> sets) : sets(std::move(sets)) {}

    HRESULT GetResult(IUnknown*, DBRESULTFLAG, IID, DBROWCOUNT* rowsAffected, IUnknown** rowset) override
    {
        if (rowset)
            *rowset = nullptr;
        if (rowsAffected)
            *rowsAffected = DB_COUNTUNAVAILABLE;
        // Each call reports the next set alone, so that a failure can be told apart from those of
        // other sets.
        return next < sets.size() ? raiseBlockErrors({sets[next++]}) : DB_S_NORESULT;
    }

private:
    const std::vector<RowErrors> sets;
    std::size_t next = 0;
};

} // namespace

HRESULT OdbcCommand::SetCommandText(GUID, const OLECHAR* text)
{
    sql = fromOleText(text);
    // The writer was made for the old text. With 0 here, the next execution with parameters makes
    // a new one.
    writerAccessor = 0;
    return S_OK;
}

HRESULT OdbcCommand::Execute(IUnknown*, IID wanted, DBPARAMS* parameters, DBROWCOUNT* rowsAffected,
                             IUnknown** result)
{
    DBROWCOUNT unasked = 0;
    DBROWCOUNT& count = rowsAffected ? *rowsAffected : unasked;
    count = DB_COUNTUNAVAILABLE;
    if (result)
        *result = nullptr;
    if (sql.isEmpty())
        return raiseProviderError(DB_E_NOCOMMAND, "The command has no text.");
    if (parameters)
        return executeSets(*parameters, wanted, result);

    auto results = std::make_shared<OdbcResults>(link);
    if (const HRESULT executed = results->execute(sql); FAILED(executed))
        return executed;
    // Even with no rowset wanted, all results are passed, so that an error in a later statement
    // still fails the command.
    if (wanted == IID_NULL || !result)
        return results->finish(count);
    if (wanted == IID_IMultipleResults)
        return createObject<MultipleResults>(wanted, result, std::move(results));
    return openFirstRowset(std::move(results), count, wanted, result);
}

HRESULT OdbcCommand::executeSets(const DBPARAMS& parameters, IID wanted, IUnknown** result)
{
    const Accessor* accessor = findAccessor(parameters.hAccessor);
    if (!accessor || accessor->bindings.empty())
        return refuseAccessor();
    // The same accessor as last time keeps the writer; another one needs a writer with its own
    // bindings.
    if (std::exchange(writerAccessor, parameters.hAccessor) != parameters.hAccessor)
        writer.emplace(link, sql, accessor->bindings);
    // The sets lie one after another, `rowSize` bytes apart: with 24 bytes a row, set 2 begins at
    // byte 48.
    for (DBCOUNTITEM set = 0; set < parameters.cParamSets; ++set)
        writer->add(static_cast<const unsigned char*>(parameters.pData) + set * accessor->rowSize);
    std::vector<RowErrors> sets = writer->flush();
    if (wanted == IID_IMultipleResults && result)
        return createObject<SetResults>(wanted, result, std::move(sets));
    return raiseBlockErrors(sets);
}

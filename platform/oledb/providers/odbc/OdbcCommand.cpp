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
        if (results.use_count() > 1)
            return raiseProviderError(DB_E_OBJECTOPEN,
                                      "The rowset of the last result has not been released.");
        const HRESULT result = results->advance();
        if (rowsAffected)
            *rowsAffected = results->rowCount;
        if (result != S_OK || results->columns.empty() || wanted == IID_NULL || !rowset)
            return result;
        return createObject<OdbcRowset>(wanted, rowset, results, false);
    }

private:
    const std::shared_ptr<OdbcResults> results;
};

} // namespace

HRESULT OdbcCommand::SetCommandText(GUID, const OLECHAR* text)
{
    sql = fromOleText(text);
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
        return raiseProviderError(DB_E_BADACCESSORHANDLE, "The command has no such accessor.");

    auto results = std::make_shared<OdbcResults>(link);
    if (const HRESULT executed = results->execute(sql); FAILED(executed))
        return executed;
    if (wanted == IID_NULL || !result)
        return results->finish(count);
    if (wanted == IID_IMultipleResults)
        return createObject<MultipleResults>(wanted, result, std::move(results));
    return openFirstRowset(std::move(results), count, wanted, result);
}

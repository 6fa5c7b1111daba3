/*
 * Swaps the class factories of two providers for ones that wrap each object they make in a
 * `Proxy`. Calls on a proxy that yield further objects wrap those as well, so the watch spreads
 * from the data source to sessions, commands and rowsets. Calls pass through
 * `FaultyProvider::enter`, which notes the name and counts down to the call that must fail;
 * `failEachCall` moves that point one call further with each run. Proxies refer to their
 * `FaultyProvider`, so they must be released before it goes.
 */
#include "support/FaultyProvider.h"

#include "com/ComObject.h"
#include "provider/ErrorRecords.h"

namespace {

/// Stands in for any object of a provider, and offers those of the interfaces that the real one has.
class Proxy : public IDataInitialize,
              public IDBInitialize,
              public IDBProperties,
              public IDBCreateSession,
              public IOpenRowset,
              public IDBCreateCommand,
              public IDBSchemaRowset,
              public ITransactionLocal,
              public ICommandText,
              public IMultipleResults,
              public IAccessor,
              public IColumnsInfo,
              public IRowset,
              public IRowsetUpdate {
public:
    struct Interfaces {
        // The proxy inherits every interface here, so the list alone would promise more than the
        // real object can do; `offers` settles that. An interface outside the list is refused
        // first, and is not counted as a call.
        static IUnknown* find(Proxy* proxy, IID wanted)
        {
            using All = InterfaceList<IDataInitialize, IDBInitialize, IDBProperties, IDBCreateSession,
                                      IOpenRowset, IDBCreateCommand, IDBSchemaRowset, ITransaction,
                                      ITransactionLocal, ICommand, ICommandText, IMultipleResults, IAccessor,
                                      IColumnsInfo, IRowset, IRowsetChange, IRowsetUpdate>;
            IUnknown* found = All::find(proxy, wanted);
            return found && proxy->offers(wanted) ? found : nullptr;
        }
    };

    Proxy(FaultyProvider& provider, IUnknown* real) : provider(provider), real(real) {}

    /// Puts a proxy in the place of the object that a call has given.
    static HRESULT wrap(FaultyProvider& provider, HRESULT result, IID wanted, IUnknown** object)
    {
        // A failed call, a null `object` and a success that gave no object all pass through
        // unchanged, as there is nothing to wrap.
        if (IUnknown* given = FAILED(result) || !object ? nullptr : *object) {
            createObject<Proxy>(wanted, object, provider, given);
            // Gives up the reference that the call handed out; from here the proxy's `real` keeps
            // the object alive.
            given->Release();
        }
        return result;
    }

// The method's own name, turned into text, is what `calls` lists and what `failCall` compares:
// `FORWARD(IDBInitialize, Initialize)` notes "Initialize". The lambda captures by reference, which
// holds because `forward` runs it before it returns.
#define FORWARD(Interface, method, ...)                                                                      \
    forward<Interface>(#method, [&](Interface& real) { return real.method(__VA_ARGS__); })

    HRESULT GetDataSource(IUnknown* outer, CLSCTX context, const OLECHAR* text, IID wanted,
                          IUnknown** out) override
    {
        return wrap(provider, FORWARD(IDataInitialize, GetDataSource, outer, context, text, wanted, out),
                    wanted, out);
    }

    HRESULT Initialize() override
    {
        return FORWARD(IDBInitialize, Initialize);
    }

    HRESULT GetProperties(unsigned count, const DBPROPIDSET* sets, unsigned* setCount,
                          DBPROPSET** out) override
    {
        return FORWARD(IDBProperties, GetProperties, count, sets, setCount, out);
    }

    HRESULT SetProperties(unsigned count, DBPROPSET* sets) override
    {
        return FORWARD(IDBProperties, SetProperties, count, sets);
    }

    HRESULT GetPropertyInfo(unsigned count, const DBPROPIDSET* sets, unsigned* infoCount,
                            DBPROPINFOSET** infos, OLECHAR** texts) override
    {
        return FORWARD(IDBProperties, GetPropertyInfo, count, sets, infoCount, infos, texts);
    }

    HRESULT CreateSession(IUnknown* outer, IID wanted, IUnknown** out) override
    {
        return wrap(provider, FORWARD(IDBCreateSession, CreateSession, outer, wanted, out), wanted, out);
    }

    HRESULT OpenRowset(IUnknown* outer, const DBID* table, const DBID* index, IID wanted, unsigned count,
                       DBPROPSET* sets, IUnknown** out) override
    {
        return wrap(provider, FORWARD(IOpenRowset, OpenRowset, outer, table, index, wanted, count, sets, out),
                    wanted, out);
    }

    HRESULT CreateCommand(IUnknown* outer, IID wanted, IUnknown** out) override
    {
        return wrap(provider, FORWARD(IDBCreateCommand, CreateCommand, outer, wanted, out), wanted, out);
    }

    HRESULT GetRowset(IUnknown* outer, GUID schema, unsigned count, const VARIANT* restrictions, IID wanted,
                      unsigned setCount, DBPROPSET* sets, IUnknown** out) override
    {
        return wrap(provider,
                    FORWARD(IDBSchemaRowset, GetRowset, outer, schema, count, restrictions, wanted, setCount,
                            sets, out),
                    wanted, out);
    }

    HRESULT Commit(bool retaining, XACTTC type, unsigned reserved) override
    {
        return FORWARD(ITransaction, Commit, retaining, type, reserved);
    }

    HRESULT StartTransaction(ISOLEVEL isolation, unsigned reserved, IUnknown* options,
                             unsigned* level) override
    {
        return FORWARD(ITransactionLocal, StartTransaction, isolation, reserved, options, level);
    }

    HRESULT SetCommandText(GUID dialect, const OLECHAR* text) override
    {
        return FORWARD(ICommandText, SetCommandText, dialect, text);
    }

    HRESULT Execute(IUnknown* outer, IID wanted, DBPARAMS* parameters, DBROWCOUNT* affected,
                    IUnknown** out) override
    {
        return wrap(provider, FORWARD(ICommand, Execute, outer, wanted, parameters, affected, out), wanted,
                    out);
    }

    HRESULT GetResult(IUnknown* outer, DBRESULTFLAG flag, IID wanted, DBROWCOUNT* affected,
                      IUnknown** out) override
    {
        return wrap(provider, FORWARD(IMultipleResults, GetResult, outer, flag, wanted, affected, out),
                    wanted, out);
    }

    HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING* bindings,
                           DBLENGTH rowSize, HACCESSOR* accessor, std::uint32_t* statuses) override
    {
        // `GetData` receives only a handle, so the bindings are copied here for `afterGetData`.
        // Each proxy keeps one set, that of the latest `CreateAccessor` call on it, even if that
        // call then fails.
        lastBindings.assign(bindings, bindings + count);
        return FORWARD(IAccessor, CreateAccessor, flags, count, bindings, rowSize, accessor, statuses);
    }

    HRESULT ReleaseAccessor(HACCESSOR accessor, unsigned* left) override
    {
        return FORWARD(IAccessor, ReleaseAccessor, accessor, left);
    }

    HRESULT GetColumnInfo(DBORDINAL* count, DBCOLUMNINFO** columns, OLECHAR** names) override
    {
        const HRESULT result = FORWARD(IColumnsInfo, GetColumnInfo, count, columns, names);
        if (FAILED(result) || !provider.hasBookmarks)
            return result;
        // The longer array must come from the task allocator, because the caller frees it as it
        // would the provider's own. The names need no copy: the moved entries still point into the
        // same `names` buffer.
        auto* longer = static_cast<DBCOLUMNINFO*>(CoTaskMemAlloc((*count + 1) * sizeof(DBCOLUMNINFO)));
        // A zeroed entry has ordinal 0, which OLE DB reserves for the bookmark.
        longer[0] = {};
        // With three columns, four entries are allocated, the old 0 to 2 land in 1 to 3, and the
        // increment passes 3 to the copy but leaves 4 in `*count`.
        std::copy_n(*columns, (*count)++, longer + 1);
        CoTaskMemFree(std::exchange(*columns, longer));
        return result;
    }

    HRESULT GetNextRows(HCHAPTER chapter, DBROWCOUNT skip, DBROWCOUNT count, DBCOUNTITEM* obtained,
                        HROW** rows) override
    {
        return FORWARD(IRowset, GetNextRows, chapter, skip, count, obtained, rows);
    }

    HRESULT GetData(HROW row, HACCESSOR accessor, void* record) override
    {
        const HRESULT result = FORWARD(IRowset, GetData, row, accessor, record);
        // The hook runs only after success, since a failed call has filled no record for it to
        // change.
        if (!FAILED(result) && provider.afterGetData)
            provider.afterGetData(lastBindings, static_cast<unsigned char*>(record));
        return result;
    }

    HRESULT ReleaseRows(DBCOUNTITEM count, const HROW* rows, const std::uint32_t* options, unsigned* left,
                        DBROWSTATUS* statuses) override
    {
        return FORWARD(IRowset, ReleaseRows, count, rows, options, left, statuses);
    }

    HRESULT InsertRow(HCHAPTER chapter, HACCESSOR accessor, void* record, HROW* row) override
    {
        return FORWARD(IRowsetChange, InsertRow, chapter, accessor, record, row);
    }

    HRESULT Update(HCHAPTER chapter, DBCOUNTITEM count, const HROW* rows, DBCOUNTITEM* updatedCount,
                   HROW** updated, DBROWSTATUS** statuses) override
    {
        return FORWARD(IRowsetUpdate, Update, chapter, count, rows, updatedCount, updated, statuses);
    }

#undef FORWARD

private:
    bool offers(IID wanted)
    {
        // The first question comes from `createObject`, not from the plug-in.
        ComPtr<IUnknown> answer;
        // The first question is answered without being noted, so that wrapping an object never
        // shifts the count of calls. Each later one counts as "QueryInterface"; when it is the one
        // to fail, the real object is not asked and the interface looks absent. `answer` drops its
        // reference at once, as only the result matters.
        return std::exchange(isNew, false) || (!FAILED(provider.enter("QueryInterface")) &&
                                               !FAILED(real->QueryInterface(wanted, answer.put())));
    }

    template<class Interface, class Call>
    HRESULT forward(const char* method, Call call)
    {
        // The failure is decided before the real object is touched, so a call that is made to fail
        // leaves no effect on the provider.
        if (const HRESULT failure = provider.enter(method); FAILED(failure))
            return failure;
        ComPtr<Interface> target;
        // Asks the real object directly, so this query appears neither in `calls` nor in the
        // countdown.
        real.query(target);
        return call(*target.get());
    }

    FaultyProvider& provider;
    const ComPtr<IUnknown> real;
    std::vector<DBBINDING> lastBindings;
    bool isNew = true;
};

} // namespace

FaultyProvider::FaultyProvider()
{
    for (const CLSID& id : {CLSID_MSDAINITIALIZE, CLSID_SASLocalProvider}) {
        // Taking the real factory out needs a replacement, so an empty one goes in for a moment;
        // the lambda below can then capture the real one.
        const ClassFactory real = replaceClassFactory(id, {});
        realFactories.emplace_back(id, real);
        replaceClassFactory(id, [this, real](IID wanted, IUnknown** object) {
            // Creating an object counts as a call too. When it is the one to fail, the real
            // factory is not run and `object` is not written.
            const HRESULT failure = enter("CoCreateInstance");
            return FAILED(failure) ? failure : Proxy::wrap(*this, real(wanted, object), wanted, object);
        });
    }
}

FaultyProvider::~FaultyProvider()
{
    // The installed lambdas hold `this`, so they must be taken out before the object dies.
    for (const auto& [id, factory] : realFactories)
        replaceClassFactory(id, factory);
}

void FaultyProvider::failCall(int n, const QString& method, HRESULT code)
{
    // The countdown, the list and the failed name start afresh together, so one provider can serve
    // many runs.
    callsToFailure = n;
    methodToFail = method;
    failure = code;
    calls.clear();
    failedCall.clear();
}

HRESULT FaultyProvider::enter(const char* method)
{
    calls.append(method);
    // After `failCall(2, "GetData")` other methods do not touch the counter; the first GetData
    // takes it from 2 to 1 and passes, the second to 0 and fails, and the third to -1 and passes.
    // So one call fails, not all that follow. Starting from 0, as before any `failCall`, the first
    // call already goes to -1 and nothing fails.
    if ((!methodToFail.isEmpty() && methodToFail != method) || --callsToFailure != 0)
        return S_OK;
    failedCall = method;
    return raiseError(failure, "FaultyProvider", failedCall + " was made to fail.");
}

testing::AssertionResult nothingOfComIsLeft()
{
    // A failed call may leave its error object with the thread, where it would be counted as a
    // leak, so it is dropped before counting.
    SetErrorInfo(0, nullptr);
    if (comObjectCount == 0 && taskMemoryBlockCount() == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << comObjectCount << " objects and " << taskMemoryBlockCount() << " blocks are left";
}

void failEachCall(const std::function<RunResult()>& run,
                  const std::function<void(const RunResult&, const QString& failedCall)>& check)
{
    FaultyProvider provider;
    // `n == 1` lets the first run start, when `failedCall` is still empty. If a run makes three
    // calls, runs 1 to 3 each fail one, and run 4 reaches no failure: `check` still sees it, with
    // an empty name, and the loop ends.
    for (int n = 1; n == 1 || !provider.failedCall.isEmpty(); ++n) {
        provider.failCall(n);
        const RunResult result = run();
        SCOPED_TRACE(QString("call %1, %2\n%3").arg(QString::number(n), provider.failedCall, result.all()));
        // A leak ends the whole series here, because what is left over would also spoil the count
        // for the runs that follow.
        ASSERT_TRUE(nothingOfComIsLeft());
        check(result, provider.failedCall);
    }
}

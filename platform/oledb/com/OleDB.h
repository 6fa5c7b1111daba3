#pragma once

// The interfaces of OLE DB that the plug-in calls. An `outer` object, a chapter, an index and a `reserved`
// argument are always null or 0. Arrays and texts that come back are in task memory, and the caller's.

#include "com/ComPtr.h"
#include "com/OleDBTypes.h"

#include <functional>

// Error objects

struct IErrorRecords : IUnknown {
    static constexpr IID iid = IID_IErrorRecords;
    virtual HRESULT GetRecordCount(unsigned* count) = 0;
    /// Gives an `IErrorInfo`.
    virtual HRESULT GetErrorInfo(unsigned record, LCID locale, IUnknown** error) = 0;
    virtual HRESULT GetBasicErrorInfo(unsigned record, ERRORINFO* info) = 0;
    /// Gives null when the record has no such object.
    virtual HRESULT GetCustomErrorObject(unsigned record, IID wanted, IUnknown** object) = 0;
};

struct ISQLErrorInfo : IUnknown {
    static constexpr IID iid = IID_ISQLErrorInfo;
    virtual HRESULT GetSQLInfo(BSTR* sqlState, std::int32_t* nativeError) = 0;
};

// The data-link service, and data sources

struct IDataInitialize : IUnknown {
    static constexpr IID iid = IID_IDataInitialize;
    /// The data source that a connection string describes, not yet initialised.
    virtual HRESULT GetDataSource(IUnknown* outer, CLSCTX context, const OLECHAR* connectionString,
                                  IID wanted, IUnknown** dataSource) = 0;
};

struct IDBInitialize : IUnknown {
    static constexpr IID iid = IID_IDBInitialize;
    virtual HRESULT Initialize() = 0;
};

struct IDBProperties : IUnknown {
    static constexpr IID iid = IID_IDBProperties;
    /// `propertySets` and each set's properties are task memory; each value is to be cleared.
    virtual HRESULT GetProperties(unsigned setCount, const DBPROPIDSET* sets, unsigned* propertySetCount,
                                  DBPROPSET** propertySets) = 0;
    virtual HRESULT SetProperties(unsigned setCount, DBPROPSET* sets) = 0;
    virtual HRESULT GetPropertyInfo(unsigned setCount, const DBPROPIDSET* sets, unsigned* infoSetCount,
                                    DBPROPINFOSET** infoSets, OLECHAR** descriptions) = 0;
};

struct IDBCreateSession : IUnknown {
    static constexpr IID iid = IID_IDBCreateSession;
    virtual HRESULT CreateSession(IUnknown* outer, IID wanted, IUnknown** session) = 0;
};

// Sessions

struct IOpenRowset : IUnknown {
    static constexpr IID iid = IID_IOpenRowset;
    virtual HRESULT OpenRowset(IUnknown* outer, const DBID* table, const DBID* index, IID wanted,
                               unsigned setCount, DBPROPSET* sets, IUnknown** rowset) = 0;
};

struct IDBCreateCommand : IUnknown {
    static constexpr IID iid = IID_IDBCreateCommand;
    virtual HRESULT CreateCommand(IUnknown* outer, IID wanted, IUnknown** command) = 0;
};

struct IDBSchemaRowset : IUnknown {
    static constexpr IID iid = IID_IDBSchemaRowset;
    /// The restrictions are catalogue, schema, table, and then the table's type or the column's name.
    virtual HRESULT GetRowset(IUnknown* outer, GUID schema, unsigned restrictionCount,
                              const VARIANT* restrictions, IID wanted, unsigned setCount, DBPROPSET* sets,
                              IUnknown** rowset) = 0;
};

/// This platform's own, for a consumer without a second thread to cancel from. A session need not offer it.
struct IInterruptible : IUnknown {
    static constexpr IID iid = IID_IInterruptible;
    /// From now on a call that waits for the server fails once the condition holds. Any thread may ask it.
    virtual void InterruptWhen(std::function<bool()> condition) = 0;
};

/// This platform's own too. A session that does not offer it takes scripts.
struct IScriptInfo : IUnknown {
    static constexpr IID iid = IID_IScriptInfo;

    /// Whether a command's text may hold several statements.
    virtual bool TakesScripts() = 0;
};

struct ITransaction : IUnknown {
    static constexpr IID iid = IID_ITransaction;
    virtual HRESULT Commit(bool retaining, XACTTC type, unsigned reserved) = 0;
};

/// A transaction that is open when its session goes is rolled back.
struct ITransactionLocal : ITransaction {
    static constexpr IID iid = IID_ITransactionLocal;
    virtual HRESULT StartTransaction(ISOLEVEL isolation, unsigned reserved, IUnknown* options,
                                     unsigned* level) = 0;
};

// Commands

struct ICommand : IUnknown {
    static constexpr IID iid = IID_ICommand;
    /// `wanted` is IID_NULL for no result, IID_IMultipleResults, or an interface of the rowset, which is
    /// null when the statement gives none. The three pointers may be null.
    virtual HRESULT Execute(IUnknown* outer, IID wanted, DBPARAMS* parameters, DBROWCOUNT* rowsAffected,
                            IUnknown** result) = 0;
};

struct ICommandText : ICommand {
    static constexpr IID iid = IID_ICommandText;
    virtual HRESULT SetCommandText(GUID dialect, const OLECHAR* text) = 0;
};

struct IMultipleResults : IUnknown {
    static constexpr IID iid = IID_IMultipleResults;
    /// DB_S_NORESULT after the last.
    virtual HRESULT GetResult(IUnknown* outer, DBRESULTFLAG flag, IID wanted, DBROWCOUNT* rowsAffected,
                              IUnknown** rowset) = 0;
};

// Rowsets

struct IAccessor : IUnknown {
    static constexpr IID iid = IID_IAccessor;
    virtual HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM bindingCount, const DBBINDING* bindings,
                                   DBLENGTH rowSize, HACCESSOR* accessor, std::uint32_t* statuses) = 0;
    virtual HRESULT ReleaseAccessor(HACCESSOR accessor, unsigned* referencesLeft) = 0;
};

struct IColumnsInfo : IUnknown {
    static constexpr IID iid = IID_IColumnsInfo;
    /// The columns' names point into `names`.
    virtual HRESULT GetColumnInfo(DBORDINAL* count, DBCOLUMNINFO** columns, OLECHAR** names) = 0;
};

struct IRowset : IUnknown {
    static constexpr IID iid = IID_IRowset;
    /// Writes the handles to the caller's array `*rows`. Fewer than asked come with DB_S_ROWLIMITEXCEEDED,
    /// and none, at the end, with DB_S_ENDOFROWSET. The earlier rows must have been released.
    virtual HRESULT GetNextRows(HCHAPTER chapter, DBROWCOUNT skip, DBROWCOUNT count, DBCOUNTITEM* obtained,
                                HROW** rows) = 0;
    virtual HRESULT GetData(HROW row, HACCESSOR accessor, void* record) = 0;
    virtual HRESULT ReleaseRows(DBCOUNTITEM count, const HROW* rows, const std::uint32_t* options,
                                unsigned* referencesLeft, DBROWSTATUS* statuses) = 0;
};

struct IRowsetChange : IUnknown {
    static constexpr IID iid = IID_IRowsetChange;
    virtual HRESULT InsertRow(HCHAPTER chapter, HACCESSOR accessor, void* record, HROW* row) = 0;
};

struct IRowsetUpdate : IRowsetChange {
    static constexpr IID iid = IID_IRowsetUpdate;
    /// Sends the pending rows, all of them when `count` is 0, and gives a status for each, and
    /// a handle if it keeps them.
    virtual HRESULT Update(HCHAPTER chapter, DBCOUNTITEM count, const HROW* rows, DBCOUNTITEM* updatedCount,
                           HROW** updatedRows, DBROWSTATUS** statuses) = 0;
};

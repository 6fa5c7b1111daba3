/*
 * Declares the session object of the ODBC provider: opening tables, creating commands, schema
 * rowsets, transactions, script support and interruption all rest on one connection. The session
 * reaches it through a shared OdbcLink, and what a call leaves in the link, such as the interrupt
 * condition, is there for every other holder of it.
 */
#pragma once

#include "com/ComObject.h"
#include "com/OleDB.h"
#include "odbcprovider/OdbcLink.h"

class OdbcSession : public IOpenRowset,
                    public IDBCreateCommand,
                    public IDBSchemaRowset,
                    public ITransactionLocal,
                    public IScriptInfo,
                    public IInterruptible {
public:
    using Interfaces = InterfaceList<IOpenRowset, IDBCreateCommand, IDBSchemaRowset, ITransaction,
                                     ITransactionLocal, IScriptInfo, IInterruptible>;

    explicit OdbcSession(std::shared_ptr<OdbcLink> link) : link(std::move(link)) {}

    /// With any property, the table is opened to be written: it is described, and none of its rows is read.
    HRESULT OpenRowset(IUnknown* outer, const DBID* table, const DBID* index, IID wanted, unsigned setCount,
                       DBPROPSET* sets, IUnknown** rowset) override;
    HRESULT CreateCommand(IUnknown* outer, IID wanted, IUnknown** command) override;
    HRESULT GetRowset(IUnknown* outer, GUID schema, unsigned restrictionCount, const VARIANT* restrictions,
                      IID wanted, unsigned setCount, DBPROPSET* sets, IUnknown** rowset) override;
    HRESULT StartTransaction(ISOLEVEL isolation, unsigned reserved, IUnknown* options,
                             unsigned* level) override;
    HRESULT Commit(bool retaining, XACTTC type, unsigned reserved) override;
    bool TakesScripts() override { return link->connection.driver().takesScripts(); }
    void InterruptWhen(std::function<bool()> condition) override
    {
        // A canceller left by an earlier call is destroyed here, so the latest condition replaces
        // the one before it.
        link->canceller.emplace(std::move(condition));
    }

private:
    // Shared ownership keeps the link alive for rowsets and writers that outlive the session.
    const std::shared_ptr<OdbcLink> link;
};

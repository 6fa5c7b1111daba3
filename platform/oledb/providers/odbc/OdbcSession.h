#pragma once

#include "com/ComObject.h"
#include "com/OleDB.h"
#include "odbcprovider/OdbcLink.h"

class OdbcSession : public IOpenRowset,
                    public IDBCreateCommand,
                    public IDBSchemaRowset,
                    public IInterruptible,
                    public IScriptInfo {
public:
    using Interfaces =
        InterfaceList<IOpenRowset, IDBCreateCommand, IDBSchemaRowset, IInterruptible, IScriptInfo>;

    explicit OdbcSession(std::shared_ptr<OdbcLink> link) : link(std::move(link)) {}

    HRESULT OpenRowset(IUnknown* outer, const DBID* table, const DBID* index, IID wanted, unsigned setCount,
                       DBPROPSET* sets, IUnknown** rowset) override;
    HRESULT CreateCommand(IUnknown* outer, IID wanted, IUnknown** command) override;
    HRESULT GetRowset(IUnknown* outer, GUID schema, unsigned restrictionCount, const VARIANT* restrictions,
                      IID wanted, unsigned setCount, DBPROPSET* sets, IUnknown** rowset) override;
    void InterruptWhen(std::function<bool()> condition) override
    {
        link->canceller.emplace(std::move(condition));
    }
    bool TakesScripts() override { return link->connection.driver().takesScripts(); }

private:
    const std::shared_ptr<OdbcLink> link;
};

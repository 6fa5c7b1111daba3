/*
 * Declares the command object, which keeps its text, the session's link and a writer for parameter
 * sets between executions.
 */
#pragma once

#include "com/ComObject.h"
#include "com/OleDB.h"
#include "odbcprovider/OdbcWriter.h"

class OdbcCommand : public ICommandText, public Accessors {
public:
    using Interfaces = InterfaceList<ICommand, ICommandText, IAccessor>;

    explicit OdbcCommand(std::shared_ptr<OdbcLink> link) : link(std::move(link)) {}

    HRESULT SetCommandText(GUID dialect, const OLECHAR* text) override;
    HRESULT Execute(IUnknown* outer, IID wanted, DBPARAMS* parameters, DBROWCOUNT* rowsAffected,
                    IUnknown** result) override;

private:
    /* Parameters are counted by their marks: "VALUES (?, ?)" gives 2. */
    DBORDINAL lastOrdinal() const override { return sql.count('?'); }
    HRESULT executeSets(const DBPARAMS& parameters, IID wanted, IUnknown** result);

    const std::shared_ptr<OdbcLink> link;
    QString sql;
    /* Belongs to the pair of `sql` and `writerAccessor`, and is replaced when either has changed
       by the next execution with parameters. */
    std::optional<OdbcWriter> writer;
    HACCESSOR writerAccessor = 0;
};

#pragma once

#include "com/ComObject.h"
#include "com/OleDB.h"
#include "odbcprovider/OdbcLink.h"

class OdbcCommand : public ICommandText {
public:
    using Interfaces = InterfaceList<ICommand, ICommandText>;

    explicit OdbcCommand(std::shared_ptr<OdbcLink> link) : link(std::move(link)) {}

    HRESULT SetCommandText(GUID dialect, const OLECHAR* text) override;
    HRESULT Execute(IUnknown* outer, IID wanted, DBPARAMS* parameters, DBROWCOUNT* rowsAffected,
                    IUnknown** result) override;

private:
    const std::shared_ptr<OdbcLink> link;
    QString sql;
};

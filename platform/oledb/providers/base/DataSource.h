#pragma once

#include "com/ComObject.h"
#include "com/OleDB.h"

#include <map>

/// What the providers' data sources share: their properties, and being initialised before a session is made.
class DataSource : public IDBInitialize, public IDBProperties, public IDBCreateSession {
public:
    using Interfaces = InterfaceList<IDBInitialize, IDBProperties, IDBCreateSession>;

    HRESULT Initialize() override;
    /// Of the data source's information, its engine's name (DBPROP_DBMSNAME) once it is initialised.
    HRESULT GetProperties(unsigned setCount, const DBPROPIDSET* sets, unsigned* propertySetCount,
                          DBPROPSET** propertySets) override;
    HRESULT SetProperties(unsigned setCount, DBPROPSET* sets) override;
    HRESULT GetPropertyInfo(unsigned setCount, const DBPROPIDSET* sets, unsigned* infoSetCount,
                            DBPROPINFOSET** infoSets, OLECHAR** descriptions) override;
    HRESULT CreateSession(IUnknown* outer, IID wanted, IUnknown** session) override;

protected:
    virtual HRESULT connect() = 0;
    virtual HRESULT openSession(IID wanted, IUnknown** session) = 0;
    /// The name of the engine behind it, once connected; empty when it is not known.
    virtual QString dbmsName() const { return {}; }
    /// Whether a consumer may ask for it when it opens a rowset.
    virtual bool acceptsRowsetProperty(DBPROPID) const { return false; }

    /// An initialisation property; null when it was not set.
    QString property(DBPROPID id) const;

private:
    std::map<DBPROPID, QString> properties;
    bool isInitialized = false;
};

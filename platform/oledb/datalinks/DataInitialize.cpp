/*
 * Turns a connection string into a data source that has its properties but is not yet connected.
 * The string is parsed, its settings are sorted into initialisation properties and a provider
 * string, and the provider's name is looked up as a class. The object is then created, given the
 * properties and handed over through the interface that the caller wants. Each step runs only if
 * the one before it succeeded.
 */
#include "datalinks/DataInitialize.h"

#include "com/ComObject.h"
#include "datalinks/Classes.h"
#include "datalinks/ConnectionString.h"
#include "odbcprovider/OdbcProvider.h"
#include "provider/ErrorRecords.h"

#include <QMap>
#include <QRegularExpression>

namespace {

const QString source = "OLE DB data links";

/// What a connection string asks for.
struct Request {
    QString provider = "MSDASQL";
    QMap<DBPROPID, QString> properties;
};

/// The keys that are not OLE DB's own go to the provider, in their order.
Request requestOf(const std::vector<ConnectionSetting>& settings)
{
    // Two keys share the data source property, so when a string has both, the later one wins.
    static const QMap<QString, DBPROPID> propertyKeys = {{"data source", DBPROP_INIT_DATASOURCE},
                                                         {"location", DBPROP_INIT_DATASOURCE},
                                                         {"user id", DBPROP_AUTH_USERID},
                                                         {"password", DBPROP_AUTH_PASSWORD}};
    Request request;
    QStringList others;
    // For example, `User ID=u;Extended Properties="A=1;B=2";C=3` sets the user property and makes
    // the provider string `A=1;B=2;C=3`. The extended properties lose their quotes, so their
    // settings stand beside the others.
    for (const auto& [key, value, isEnclosed] : settings) {
        const QString name = key.toLower();
        if (name == "provider")
            request.provider = value;
        else if (propertyKeys.contains(name))
            request.properties[propertyKeys[name]] = value;
        else if (name == "extended properties")
            others.append(value);
        else if (name != "persist security info")
            others.append(isEnclosed ? odbcSetting(key, value) : key + '=' + value);
    }
    // Set even when no other key was given, so the provider gets this property with each request.
    request.properties[DBPROP_INIT_PROVIDERSTRING] = others.join(';');
    return request;
}

/// Null for an unknown name. A name may end with a version.
CLSID classOfProvider(const QString& name)
{
    static const QMap<QString, CLSID> providers = {{"msdasql", CLSID_MSDASQL},
                                                   {"sas.localprovider", CLSID_SASLocalProvider}};
    // The version is cut off before the lookup: `sas.LocalProvider.9.4` becomes
    // `sas.localprovider`. The keys of the map must therefore be in lower case and have no
    // version.
    return providers.value(name.toLower().remove(QRegularExpression(R"((\.\d+)+$)")));
}

// Sends the values as one set of initialisation properties. `texts` keeps the variants until
// SetProperties has returned.
HRESULT setProperties(IDBProperties& dataSource, const QMap<DBPROPID, QString>& values)
{
    std::vector<TextVariant> texts;
    std::vector<DBPROP> properties;
    for (auto value = values.begin(); value != values.end(); ++value)
        properties.push_back({.dwPropertyID = value.key(), .vValue = texts.emplace_back(*value)});
    DBPROPSET set{properties.data(), unsigned(properties.size()), DBPROPSET_DBINIT};
    return dataSource.SetProperties(1, &set);
}

class DataInitialize : public IDataInitialize {
public:
    using Interfaces = InterfaceList<IDataInitialize>;

    // The string may hold a password, so no message quotes it.
    HRESULT GetDataSource(IUnknown*, CLSCTX context, const OLECHAR* connectionString, IID wanted,
                          IUnknown** dataSource) override
    {
        *dataSource = nullptr;
        const auto settings = parseConnectionString(fromOleText(connectionString));
        if (!settings)
            return raiseError(DB_E_BADINITSTRING, source,
                              "The connection string is not a list of key=value, or a quote is not closed.");
        const Request request = requestOf(*settings);
        const CLSID provider = classOfProvider(request.provider);
        // The message quotes the name only up to a '='. If a ';' was forgotten, as in `Provider=x
        // PWD=y`, the value runs on into the next setting, and the message shows `x PWD` without
        // what follows.
        if (provider.isNull())
            return raiseError(REGDB_E_CLASSNOTREG, source,
                              QString("The provider '%1' is not installed. There are MSDASQL, which reaches "
                                      "any ODBC driver, and sas.LocalProvider.")
                                  .arg(request.provider.section('=', 0, 0)));

        ComPtr<IDBProperties> created;
        // The object is asked for IDBProperties first, because the properties have to be in place
        // before the caller initialises it. The interface that the caller wants is queried last,
        // so after a failure `*dataSource` is not a half-configured object.
        HRESULT result = CoCreateInstance(provider, nullptr, context, IID_IDBProperties, created.put());
        if (!FAILED(result))
            result = setProperties(*created.get(), request.properties);
        return FAILED(result) ? result : created->QueryInterface(wanted, dataSource);
    }
};

} // namespace

HRESULT createDataInitialize(IID wanted, IUnknown** service)
{
    return createObject<DataInitialize>(wanted, service);
}

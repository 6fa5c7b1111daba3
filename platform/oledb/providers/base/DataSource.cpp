/*
 * Holds the part of a data source that does not depend on the engine. Properties are collected as
 * texts first, Initialize then has the subclass connect, and only after that can CreateSession ask
 * the subclass for a session. One flag, set by the outcome of connecting, guards this order: it
 * closes the properties to changes and opens the way to sessions.
 */
#include "provider/DataSource.h"

#include "provider/ErrorRecords.h"

#include <span>

namespace {

// Uses COM's task allocator because the arrays are passed to the consumer, who frees them with
// CoTaskMemFree. The memory is raw, so the callers fill in each element.
template<class Element>
Element* allocateArray(std::size_t count)
{
    return static_cast<Element*>(CoTaskMemAlloc(count * sizeof(Element)));
}

} // namespace

HRESULT DataSource::Initialize()
{
    // A repeated call after a success does not connect again. After a failure the flag stays
    // false, so the consumer can change the properties and try once more.
    const HRESULT result = isInitialized ? S_OK : connect();
    isInitialized = !FAILED(result);
    return result;
}

HRESULT DataSource::GetProperties(unsigned setCount, const DBPROPIDSET* sets, unsigned* propertySetCount,
                                  DBPROPSET** propertySets)
{
    *propertySetCount = setCount;
    *propertySets = allocateArray<DBPROPSET>(setCount);
    // An unanswered property does not stop the others. Its entry keeps its ID with no value, and
    // the result becomes DB_S_ERRORSOCCURRED, which is still a success code, so the consumer gets
    // the arrays either way.
    bool isAnyUnknown = false;
    for (unsigned s = 0; s < setCount; ++s) {
        const auto [ids, count, group] = sets[s];
        auto* values = allocateArray<DBPROP>(count);
        for (unsigned i = 0; i < count; ++i) {
            values[i] = {.dwPropertyID = ids[i]};
            const QString name =
                group == DBPROPSET_DATASOURCEINFO && ids[i] == DBPROP_DBMSNAME && isInitialized ? dbmsName()
                                                                                                : QString();
            // The name stays empty for other properties, before initialisation, and when the
            // subclass does not know its engine.
            isAnyUnknown |= name.isEmpty();
            if (!name.isEmpty())
                values[i].vValue = {.vt = VT_BSTR, .bstrVal = SysAllocString(oleText(name))};
        }
        (*propertySets)[s] = {values, count, group};
    }
    return isAnyUnknown ? DB_S_ERRORSOCCURRED : S_OK;
}

HRESULT DataSource::SetProperties(unsigned setCount, DBPROPSET* sets)
{
    for (const DBPROPSET& set : std::span(sets, setCount))
        for (const DBPROP& property : std::span(set.rgProperties, set.cProperties)) {
            // The first property refused ends the call, and those before it stay stored. Only
            // texts are accepted, which is why the map can hold plain strings.
            if (isInitialized || set.guidPropertySet != DBPROPSET_DBINIT || property.vValue.vt != VT_BSTR)
                return raiseError(DB_E_ERRORSOCCURRED, "OLE DB", "A property cannot be set.");
            properties[property.dwPropertyID] = fromOleText(property.vValue.bstrVal);
        }
    return S_OK;
}

HRESULT DataSource::GetPropertyInfo(unsigned setCount, const DBPROPIDSET* sets, unsigned* infoSetCount,
                                    DBPROPINFOSET** infoSets, OLECHAR** descriptions)
{
    if (descriptions)
        *descriptions = nullptr;
    *infoSetCount = setCount;
    *infoSets = allocateArray<DBPROPINFOSET>(setCount);
    for (unsigned s = 0; s < setCount; ++s) {
        const auto [ids, count, group] = sets[s];
        auto* infos = allocateArray<DBPROPINFO>(count);
        for (unsigned i = 0; i < count; ++i) {
            // Initialisation properties are reported as writable whatever their ID. For other
            // groups the subclass decides by the ID alone.
            const bool isWritable = group == DBPROPSET_DBINIT || acceptsRowsetProperty(ids[i]);
            infos[i] = {ids[i], isWritable ? DBPROPFLAGS_WRITE : 0};
        }
        (*infoSets)[s] = {infos, count, group};
    }
    return S_OK;
}

HRESULT DataSource::CreateSession(IUnknown*, IID wanted, IUnknown** session)
{
    *session = nullptr;
    // openSession can therefore count on an earlier successful connect.
    return isInitialized ? openSession(wanted, session)
                         : raiseError(E_UNEXPECTED, "OLE DB", "The data source is not initialised.");
}

QString DataSource::property(DBPROPID id) const
{
    const auto found = properties.find(id);
    // The null string lets a subclass tell a property that was not set from one that was set to an
    // empty text.
    return found == properties.end() ? QString() : found->second;
}

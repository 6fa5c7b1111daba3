/*
 * Runs SQL text on an OLE DB session and keeps the description of the columns that come back. A
 * command is made in four steps, each reported under its own number, then executed for a rowset,
 * from which OleDBColumns reads its column information. The chains of || stop at the first step
 * that fails, so later steps can rely on the pointers of earlier ones.
 */
#include "connections/OleDBCommands.h"

#include "connections/OleDBErrors.h"

namespace {

constexpr char metaLabel[] = "MetaOleDB2";

bool executeForRowset(IUnknown* session, const QString& sql, ComPtr<IUnknown>& result)
{
    ComPtr<ICommandText> command;
    if (createOleDBCommand(session, sql, command, metaLabel))
        return true;
    DBROWCOUNT rowsAffected = DB_COUNTUNAVAILABLE;
    const HRESULT outcome = command->Execute(nullptr, IID_IRowset, nullptr, &rowsAffected, result.put());
    // Success codes other than S_OK are refused as well, and so is a missing result, which is what
    // a statement without rows to return may give.
    return oleDBFailed(outcome, metaLabel, 205) || outcome != S_OK || !result;
}

} // namespace

void freeOleDBMemory(void* block)
{
    CoTaskMemFree(block);
}

bool OleDBColumns::read(IUnknown* rowset, const char* label)
{
    // Clearing first lets one object be read into repeatedly without losing the blocks of the
    // previous rowset.
    clear();
    ComPtr<IColumnsInfo> columnsInfo;
    return oleDBFailed(rowset->QueryInterface(IID_IColumnsInfo, columnsInfo.put()), label, 211) ||
           oleDBFailed(columnsInfo->GetColumnInfo(&count, &info, &names), label, 212);
}

void OleDBColumns::clear()
{
    count = 0;
    // The pointers are nulled as they are freed, so a later clear or the destructor does not free
    // them again. The names in info point into the block of names, so both must go together.
    freeOleDBMemory(std::exchange(info, nullptr));
    freeOleDBMemory(std::exchange(names, nullptr));
}

std::span<const DBCOLUMNINFO> OleDBColumns::named() const
{
    // A bookmark, where the provider supplies one, comes first and is recognised here by its
    // missing name: four columns with a bookmark give a span of three. The span points into info,
    // and is valid only until the next read or clear.
    const bool hasBookmark = count > 0 && !info[0].pwszName;
    return std::span(info, count).subspan(hasBookmark ? 1 : 0);
}

bool createOleDBCommand(IUnknown* session, const QString& sql, ComPtr<ICommandText>& command,
                        const char* label, const OleDBCommandSteps& steps)
{
    ComPtr<IDBCreateCommand> factory;
    ComPtr<ICommand> created;
    return oleDBFailed(session->QueryInterface(IID_IDBCreateCommand, factory.put()), label, steps.factory) ||
           oleDBFailed(factory->CreateCommand(nullptr, IID_ICommand, created.put()), label, steps.create) ||
           oleDBFailed(created.query(command), label, steps.text) ||
           oleDBFailed(command->SetCommandText(DBGUID_DEFAULT, oleText(sql)), label, steps.setText);
}

bool executeOleDBCommand(IUnknown* session, const QString& sql, ComPtr<IRowset>& rowset,
                         OleDBColumns& columns)
{
    ComPtr<IUnknown> result;
    const bool failed = executeForRowset(session, sql, result) ||
                        oleDBFailed(result.query(rowset), metaLabel, 206) ||
                        columns.read(result.get(), metaLabel) || columns.named().empty();
    // The rowset may already be set when its columns cannot be read or none is left besides the
    // bookmark, so both outputs are emptied here.
    if (failed) {
        rowset.reset();
        columns.clear();
    }
    return failed;
}

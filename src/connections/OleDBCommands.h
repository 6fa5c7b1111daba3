#pragma once

// Commands on an OLE DB session, and the columns of their results. Functions that return a bool return true
// when they fail, with the reason logged under `label`.

#include "com/OleDB.h"

#include <span>

/// Frees a block that a provider allocated. Null is ignored.
void freeOleDBMemory(void* block);

/// The description of a rowset's columns.
class OleDBColumns {
public:
    OleDBColumns() = default;
    OleDBColumns(const OleDBColumns&) = delete;
    OleDBColumns& operator=(const OleDBColumns&) = delete;
    ~OleDBColumns() { clear(); }

    /// Its two steps are reported as 211 and 212.
    bool read(IUnknown* rowset, const char* label);
    void clear();

    /// All but the bookmark column.
    std::span<const DBCOLUMNINFO> named() const;

private:
    DBORDINAL count = 0;
    DBCOLUMNINFO* info = nullptr;
    OLECHAR* names = nullptr;
};

/// The numbers under which the steps of making a command are reported: asking the session for its command
/// factory, creating the command, asking it for its text, setting the text.
struct OleDBCommandSteps {
    int factory = 201;
    int create = 202;
    int text = 203;
    int setText = 204;
};

/// A command with its text set, ready to execute.
bool createOleDBCommand(IUnknown* session, const QString& sql, ComPtr<ICommandText>& command,
                        const char* label, const OleDBCommandSteps& steps = {});

/// Gives the statement's rowset, which has at least one column. A statement that runs but has no such
/// result counts as failed too, without a report. After a failure both outputs are empty.
bool executeOleDBCommand(IUnknown* session, const QString& sql, ComPtr<IRowset>& rowset,
                         OleDBColumns& columns);

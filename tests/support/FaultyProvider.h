#pragma once

#include "datalinks/Classes.h"
#include "support/Workbench.h"

#include <span>

/// While it lives, it stands between the plug-in and the real OLE DB providers: it lists the calls made on
/// them, QueryInterface included, and fails the one that it is told to.
class FaultyProvider {
public:
    FaultyProvider();
    ~FaultyProvider();

    /// Fails the nth call from now on, counted from 1: of that method, or of all when the name is empty.
    void failCall(int n, const QString& method = {}, HRESULT code = E_FAIL);

    /// The methods called since then, and the one that was failed, if it was reached.
    QStringList calls;
    QString failedCall;

    /// Describes a bookmark before the columns of each rowset.
    bool hasBookmarks = false;
    /// May change the record that GetData has filled.
    std::function<void(std::span<const DBBINDING>, unsigned char* record)> afterGetData;

    /// For the objects that stand in: notes a call, and gives the failure that it must answer, or S_OK.
    HRESULT enter(const char* method);

private:
    std::vector<std::pair<CLSID, ClassFactory>> realFactories;
    int callsToFailure = 0;
    QString methodToFail;
    HRESULT failure = E_FAIL;
};

/// Whether no COM object and no block of task memory is left, but for the thread's error object.
testing::AssertionResult nothingOfComIsLeft();

/// Calls `run` with its first call failing, then with its second, and so on, until it makes no such call.
/// `check` gets each result and the method that failed, which is empty the last time. No run may leave
/// anything.
void failEachCall(const std::function<RunResult()>& run,
                  const std::function<void(const RunResult&, const QString& failedCall)>& check);

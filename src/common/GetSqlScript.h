#pragma once

#include "common/UserScript.h"

/// The script of a reader that computes its statements: getSQL(0), getSQL(1) and so on.
class GetSQLScript {
public:
    /// No script that defines getSQL to any purpose is shorter.
    static constexpr int minimumLength = 42;

    /// Null when the script throws or lacks the function, which is logged, or when the end of the run
    /// interrupts it.
    static std::unique_ptr<GetSQLScript> load(ActionItem* action, const QString& source,
                                              const QString& label);

    /// Trimmed, and empty when there is no further statement. Nothing when the call throws, which is logged,
    /// or when the end of the run interrupts it.
    std::optional<QString> getSQL(int i);

private:
    GetSQLScript(ActionItem* action, const QString& label) : script(action, label) {}

    UserScript script;
};

/// A script whose getSQL returns this text for every i.
QString defaultGetSQLScript(const QString& sql);

/// Logs what getSQL(0) returns, or why it cannot be called.
void testGetSQLScript(ActionItem* action, const QString& source, const QString& label);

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
    /// or when the end of the run interrupts it. A run takes any value that the script can write as a text;
    /// the panel's test, only a string.
    std::optional<QString> getSQL(int i, QString (*toText)(const QScriptValue&) = scriptValueString);

private:
    GetSQLScript(ActionItem* action, const QString& label) : script(action, label) {}

    UserScript script;
};

/// A script whose getSQL returns this text for every i.
QString defaultGetSQLScript(const QString& sql);

/// Logs what getSQL(0) returns, or why it cannot be called.
void testGetSQLScript(ActionItem* action, const QString& source, const QString& label);

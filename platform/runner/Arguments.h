#pragma once

#include <QMap>
#include <QStringList>

#include <optional>

/// The command line.
struct Arguments {
    QString command;
    QString graphPath;
    QMap<QString, QString> variables;
    std::optional<int> printId;
    std::optional<int> actionId;
    QString screenshotPath;
    bool noWrites = false;
    bool verbose = false;

    /// Returns what is wrong with the words after the program's name, or nothing.
    QString parse(QStringList words);

    static const char* const usage;

private:
    QString takeOption(const QString& option, QStringList& rest);
};

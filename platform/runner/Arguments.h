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

    /// The commands and their options, in a line each.
    static const char* const usage;
    /// What follows the usage for `help`: what each command and option does.
    static const char* const help;

private:
    QString takeOption(const QString& option, QStringList& rest);
};

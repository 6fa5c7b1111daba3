#pragma once

#include "host/Graph.h"

/// Null for a bad file, with "file:line:column: what is wrong" in `error`.
std::unique_ptr<Graph> loadGraph(const QString& path, const Palette& palette, QString* error);

/// Fills an empty graph from a <Graph> element. Returns what is wrong with it, or nothing.
QString readGraph(Graph& graph, const XMLNode& root);

/// "file:line:column: NAME has no attribute 'x'" for each attribute that the action made of the element has
/// not read as it was made, one that is misspelt or belongs to another action, and "NAME has no element 'y'"
/// for each child element that it has not read.
QStringList unknownSettings(const XMLNode& element);

/// The text of the graph's file. A text may hold a character that XML cannot hold, typed in a panel or
/// taken from a database: the file would then not load again, and `problem` says where and which.
QString saveGraph(Graph& graph, QString* problem = nullptr);

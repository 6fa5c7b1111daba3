#pragma once

#include "host/Graph.h"

/// Null for a bad file, with "file:line:column: what is wrong" in `error`.
std::unique_ptr<Graph> loadGraph(const QString& path, const Palette& palette, QString* error);

/// Fills an empty graph from a <Graph> element. Returns what is wrong with it, or nothing.
QString readGraph(Graph& graph, const XMLNode& root);

/// The text of the graph's file.
QString saveGraph(Graph& graph);

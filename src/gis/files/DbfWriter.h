#pragma once

#include "common/SqliteHandles.h"

class ConnectorAction;

/// Writes the rows of a query, without its column "geometry", as the .dbf and .cpg files of a shapefile.
/// Numbers are kept exactly. A text that does not fit is cut, and a character that the encoding lacks becomes
/// '?'; both are warnings of the action. Returns why the files cannot be written.
QString writeDbf(ConnectorAction& action, sqlite3_stmt* rows, const QString& base, const QString& charset);

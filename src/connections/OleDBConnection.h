#pragma once

// The way from a connection string or a link of the graph to an OLE DB session. Functions that return a
// bool return true when they fail, with the reason logged under `label` and their outputs empty.

#include "com/OleDB.h"

class GlobalParameters;
class QComboBox;

/// A string that begins like this goes straight to the SAS provider; all the rest of it is a directory.
inline constexpr char sasConnectionPrefix[] = "Provider=sas.LocalProvider;Location=";

/// Tries once.
bool openOleDBConnectionString(const QString& connectionString, const GlobalParameters* parameters,
                               ComPtr<IOpenRowset>& session, const char* label,
                               ComPtr<IDBInitialize>* dataSource = nullptr);

/// Adds the link's user and password to its string, and connects with the graph's retries.
bool openOleDBConnection(const QString& linkName, const GlobalParameters* parameters,
                         ComPtr<IOpenRowset>& session, const char* label,
                         ComPtr<IDBInitialize>* dataSource = nullptr);

/// The name of the engine behind an initialised data source, as its provider tells it; empty when it does
/// not.
QString oleDBDbmsName(const ComPtr<IDBInitialize>& dataSource);

/// The string, password included, that the user composes in the Data Links dialog, once it has connected.
/// Empty when it does not connect or the dialog is cancelled; both are logged.
QString promptOleDBConnectionString(const char* label);

/// Makes the session's calls give up when the user stops the run, if its provider can.
void interruptWhenStopped(const ComPtr<IOpenRowset>& session, const GlobalParameters& parameters);

/// Lists the graph's OLE DB links and selects the named one. Returns true when it is not among them.
/// Without any link the combo stays as it is.
bool fillOleDBLinkCombo(QComboBox* combo, const QString& linkName, const GlobalParameters* parameters);

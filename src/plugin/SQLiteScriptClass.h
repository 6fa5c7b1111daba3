#pragma once

class QScriptEngine;

/// Installs the constructor "SQLite" and its three open modes.
void registerSQLiteScriptClass(QScriptEngine* engine);

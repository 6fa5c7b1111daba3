/*
 * Gives scripts an `SQLite` constructor whose objects open a database file and run a statement
 * with each `execute`. An object wraps a shared record of the connection and the last result code,
 * and its methods find that record through the script's `this`. Failures of SQLite are not thrown:
 * the script learns of them from undefined results, `lastError` and `isOpen`.
 */
#include "plugin/SQLiteScriptClass.h"

#include "common/SqliteHandles.h"
#include "common/UserScript.h"

namespace {

struct ConnectionRecord {
    int lastResult = SQLITE_OK;
    SqliteDatabase database;
};

} // namespace

/// The connection closes with the last copy.
struct QuorvelaSQLite {
    // Shared, because reading the variant hands out a copy of the handle, and a result code set
    // through one copy has to be seen by the next call.
    std::shared_ptr<ConnectionRecord> record;
};
Q_DECLARE_METATYPE(QuorvelaSQLite)

namespace {

std::shared_ptr<ConnectionRecord> recordOf(const QScriptContext* context)
{
    const QScriptValue self = context->thisObject();
    // A method called on some other object gets a null record, which each caller checks for.
    return self.isVariant() ? self.toVariant().value<QuorvelaSQLite>().record : nullptr;
}

int integerOf(const QScriptValue& value)
{
    // Only numbers and variants are converted. Anything else counts as 0, even the string "5000".
    return value.isNumber() ? value.toInt32() : value.isVariant() ? value.toVariant().toInt() : 0;
}

QScriptValue columnValue(sqlite3_stmt* statement, int column)
{
    const int type = sqlite3_column_type(statement, column);
    // Integers are returned as doubles, the number type of scripts, so they are exact only up to
    // 2^53: 9007199254740993 arrives as 9007199254740992. Blobs take the text route below.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_column_double(statement, column);
    const QString text = sqliteColumnText(statement, column);
    return text.isNull() ? QScriptValue(QScriptValue::NullValue) : QScriptValue(text);
}

QScriptValue rowValue(sqlite3_stmt* statement, QScriptEngine* engine)
{
    const int count = sqlite3_column_count(statement);
    // A single column gives the bare value, not an array: "SELECT 1" yields 1, but "SELECT 1, 'a'"
    // yields [1, "a"].
    if (count < 2)
        return columnValue(statement, 0);
    QScriptValue row = engine->newArray(count);
    for (int i = 0; i < count; ++i)
        row.setProperty(i, columnValue(statement, i));
    return row;
}

// Steps the statement once, so a script sees at most the first row. A statement without a row
// yields SQLITE_DONE, which is 101, and a failure or a closed connection yields undefined.
QScriptValue execute(QScriptContext* context, QScriptEngine* engine)
{
    if (context->argumentCount() < 1)
        return context->throwError("no execute command?");
    // First, because an object's toString is script code, and may close the connection.
    const QString sql = context->argument(0).toString();
    const auto record = recordOf(context);
    if (!record || !record->database)
        return engine->undefinedValue();

    // Declared after `record`, so it is released before this call gives up its hold on the
    // connection.
    SqliteStatement statement;
    record->lastResult = prepareSqlite(statement, record->database.get(), sql);
    if (record->lastResult == SQLITE_OK)
        record->lastResult = sqlite3_step(statement.get());
    // The cells belong to the statement, so they are turned into script values before it goes out
    // of scope.
    if (record->lastResult == SQLITE_ROW)
        return rowValue(statement.get(), engine);
    return record->lastResult == SQLITE_DONE ? QScriptValue(SQLITE_DONE) : engine->undefinedValue();
}

QScriptValue lastError(QScriptContext* context, QScriptEngine* engine)
{
    const auto record = recordOf(context);
    return record ? QScriptValue(record->lastResult) : engine->undefinedValue();
}

QScriptValue isOpen(QScriptContext* context, QScriptEngine*)
{
    const auto record = recordOf(context);
    return record && record->database;
}

QScriptValue closeConnection(QScriptContext* context, QScriptEngine* engine)
{
    // Overwriting the shared record closes the database for every copy of the handle and resets
    // the last result to SQLITE_OK. The object remains: `isOpen` then gives false, and a second
    // close changes nothing.
    if (const auto record = recordOf(context))
        *record = {};
    return engine->undefinedValue();
}

QScriptValue construct(QScriptContext* context, QScriptEngine* engine)
{
    constexpr int defaultTimeOut = 10000;
    if (context->argumentCount() < 2)
        return context->throwError("SQLite error: no database file, no open mode, no timeout?");
    const QString path = scriptValueText(context->argument(0)).trimmed();
    // The timeout is in milliseconds, so the default waits up to 10 seconds for a locked database.
    const int timeOut = context->argumentCount() > 2 ? integerOf(context->argument(2)) : defaultTimeOut;

    const auto record = std::make_shared<ConnectionRecord>();
    // A script reads and writes the user's files as they are, views and triggers too; its SQL is the graph's
    // own.
    record->lastResult = openSqlite(record->database, path, integerOf(context->argument(1)),
                                    SqliteSchema::Trusted, SqliteReach::OwnSql);
    if (record->database)
        sqlite3_busy_timeout(record->database.get(), timeOut);

    const QVariant handle = QVariant::fromValue(QuorvelaSQLite{record});
    // With `new`, the object that the engine has prepared becomes the variant; a plain call
    // `SQLite(...)` gets a fresh one.
    QScriptValue object = context->isCalledAsConstructor() ? engine->newVariant(context->thisObject(), handle)
                                                           : engine->newVariant(handle);
    object.setProperty("execute", engine->newFunction(execute));
    object.setProperty("lastError", engine->newFunction(lastError));
    object.setProperty("isOpen", engine->newFunction(isOpen));
    object.setProperty("close", engine->newFunction(closeConnection));
    return object;
}

} // namespace

void registerSQLiteScriptClass(QScriptEngine* engine)
{
    // Scripts can neither overwrite nor delete the constants, and a for-in loop over the global
    // object passes them by.
    const QScriptValue::PropertyFlags constant =
        QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;
    QScriptValue global = engine->globalObject();
    // The 2 is only the function's `length` in scripts; `construct` checks the number of arguments
    // itself.
    global.setProperty("SQLite", engine->newFunction(construct, 2));
    global.setProperty("SQLite_ReadOnly", SQLITE_OPEN_READONLY, constant);
    global.setProperty("SQLite_ReadWrite", SQLITE_OPEN_READWRITE, constant);
    global.setProperty("SQLite_ReadWriteCreate", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, constant);
}

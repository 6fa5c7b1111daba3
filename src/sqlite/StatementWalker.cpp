/*
 * Compiles a text of several SQL statements one at a time, keeping `start` and `end` as byte
 * offsets of the last one.
 */
#include "sqlite/StatementWalker.h"

#include "common/SqlText.h"

int StatementWalker::prepareNext(SqliteStatement& statement)
{
    statement.reset();
    start = end;
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    // The tail is turned into an offset, so SQLite has to read from `text` itself; the guard gets
    // its own copy of the rest.
    const int code = compileUnderGuard(database, &handle, text.mid(start), [&] {
        return sqlite3_prepare_v2(database, text.constData() + start, -1, &handle, &tail);
    });
    statement.reset(handle);
    end = code == SQLITE_OK ? int(tail - text.constData()) : endOfBrokenStatement();
    return code;
}

QString StatementWalker::current() const
{
    const QString statement = QString::fromUtf8(text.mid(start, end - start)).trimmed();
    return statement.endsWith(';') ? statement.chopped(1).trimmed() : statement;
}

/// The tail of a statement that does not compile is the place of its error, not its end.
int StatementWalker::endOfBrokenStatement() const
{
    for (int i = text.indexOf(';', start); i >= 0; i = text.indexOf(';', i + 1))
        if (sqlite3_complete(text.mid(start, i + 1 - start).constData()))
            return i + 1;
    return text.size();
}

bool StatementWalker::hasMore() const
{
    int i = afterBlanksAndComments(text, end);
    // Stray semicolons are skipped as well: after "SELECT 1", a rest of ";; " counts as nothing
    // more.
    while (i < text.size() && text[i] == ';')
        i = afterBlanksAndComments(text, i + 1);
    return i < text.size();
}

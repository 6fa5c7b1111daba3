// What a driver's connection lets SQL do beyond the database, measured: every function and virtual-table
// module that it offers is called while the calls that reach outside are recorded. A new version that adds
// such a function fails here until the guard of SQL from the input refuses it too.

#include "common/InputSqlGuard.h"
#include "common/SqlText.h"
#include "support/Assertions.h"
#include "support/Databases.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>

#include <cstdarg>
#include <mutex>

using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// Guards the two variables below, since a library may open files from threads of its own.
std::mutex recordLock;
bool isRecording = false;
QStringList recorded;

/// Everything in the process opens files: only what happens while a statement runs is kept.
void record(const char* call, const char* path = "")
{
    // The lock is gone before the real function runs, so a wrapped call made inside another, such
    // as a file opened during dlopen, can take it again without a deadlock.
    const std::lock_guard lock(recordLock);
    if (isRecording)
        recorded.append(QString(call) + ' ' + path);
}

template<class Function>
Function* next(const char* name)
{
    // The cast is unchecked: the type given must match the real function, including the dots of
    // open(), which is variadic.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

int openFile(const char* name, const char* path, int flags, std::va_list arguments)
{
    record("open", path);
    // Callers pass a mode only along with flags that may create a file, so without them nothing is
    // read from the list. The real function then gets a 0 that it ignores.
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
    return next<int(const char*, int, ...)>(name)(path, flags, mode);
}

int openFileAt(const char* name, int directory, const char* path, int flags, std::va_list arguments)
{
    record("open", path);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
    return next<int(int, const char*, int, ...)>(name)(directory, path, flags, mode);
}

} // namespace

// The dynamic linker prefers these to the C library's, SQLite's and the driver manager's, for the libraries
// too: the build exports them.
extern "C" {
#pragma GCC visibility push(default)

// Forms a whole function body. The last named parameter has to be called flags, as va_start needs
// it. Since __func__ is expanded in the wrapper, open64 looks up open64 and not the helper's name.
#define OPEN_FILE(function, ...)                                                                             \
    {                                                                                                        \
        std::va_list arguments;                                                                              \
        va_start(arguments, flags);                                                                          \
        const int result = function(__func__, __VA_ARGS__, flags, arguments);                                \
        va_end(arguments);                                                                                   \
        return result;                                                                                       \
    }

int open(const char* path, int flags, ...) OPEN_FILE(openFile, path) int open64(const char* path, int flags,
                                                                                ...)
    OPEN_FILE(openFile, path) int openat(int directory, const char* path, int flags, ...)
        OPEN_FILE(openFileAt, directory, path) int openat64(int directory, const char* path, int flags, ...)
            OPEN_FILE(openFileAt, directory, path)

                FILE* fopen(const char* path, const char* mode)
{
    record("open", path);
    return next<FILE*(const char*, const char*)>(__func__)(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    record("open", path);
    return next<FILE*(const char*, const char*)>(__func__)(path, mode);
}

void* dlopen(const char* path, int flags) noexcept
{
    // A null path stands for the main program in dlopen, so a text takes its place in the record.
    record("dlopen", path ? path : "(the program)");
    return next<void*(const char*, int)>(__func__)(path, flags);
}

int sqlite3_open_v2(const char* path, sqlite3** database, int flags, const char* vfs)
{
    record("sqlite3_open_v2", path);
    return next<int(const char*, sqlite3**, int, const char*)>(__func__)(path, database, flags, vfs);
}

int sqlite3_open(const char* path, sqlite3** database)
{
    record("sqlite3_open", path);
    return next<int(const char*, sqlite3**)>(__func__)(path, database);
}

SQLRETURN SQLDriverConnectW(SQLHDBC connection, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength,
                            SQLWCHAR* out, SQLSMALLINT room, SQLSMALLINT* outLength, SQLUSMALLINT completion)
{
    // No path is given, so the entry holds no database name by which the filter in outsideCallsOf
    // could drop it: a connection opened by a statement counts.
    record("SQLDriverConnectW");
    return next<SQLRETURN(SQLHDBC, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                          SQLUSMALLINT)>(__func__)(connection, window, in, inLength, out, room, outLength,
                                                   completion);
}

SQLRETURN SQLConnectW(SQLHDBC connection, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* user,
                      SQLSMALLINT userLength, SQLWCHAR* password, SQLSMALLINT passwordLength)
{
    record("SQLConnectW");
    return next<SQLRETURN(SQLHDBC, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)>(
        __func__)(connection, dsn, dsnLength, user, userLength, password, passwordLength);
}
#pragma GCC visibility pop
}

namespace {

// Holds a test database, a connection to it and a small readable file for statements to go after.
// The connection is made before recording starts, so the files and libraries opened for it are not
// counted.
class OutsideCalls : public testing::TestWithParam<Engine> {
protected:
    OutsideCalls()
    {
        QFile file(probe);
        file.open(QIODevice::WriteOnly);
        file.write("1\n");
        connection.allocate();
        EXPECT_TRUE(SQL_SUCCEEDED(connection.connect(db.connectionString())));
    }

    /// The calls that reach beyond the database while the statement runs, whether it succeeds or not.
    QStringList outsideCallsOf(const QString& sql)
    {
        OdbcStatement statement;
        statement.allocate(connection);
        {
            // The block frees the lock before the statement runs; record() takes the same mutex,
            // which is not recursive, and would otherwise hang.
            const std::lock_guard lock(recordLock);
            recorded.clear();
            isRecording = true;
        }
        // Rows are fetched to the end because a driver may evaluate an expression only when its
        // row is asked for. What a failing statement called before its error still counts.
        if (SQL_SUCCEEDED(statement.execute(sql)))
            while (SQL_SUCCEEDED(SQLFetch(statement)))
                ;
        const std::lock_guard lock(recordLock);
        isRecording = false;
        // The database's own files, SQLite's temporary ones and the seed of random() are no way out.
        QStringList calls;
        for (const QString& call : recorded)
            if (!call.contains(db.name) && !call.contains("etilqs_") && call != "open /dev/urandom")
                calls.append(call);
        return calls;
    }

    // The order of the members matters: probe is built from directory, and path from probe. The
    // connection comes last, so it is destroyed before the database it is connected to.
    TestDatabase db{GetParam()};
    const QTemporaryDir directory;
    const QString probe = directory.filePath("probe");
    const QString path = sqlLiteral(probe);
    OdbcConnection connection;
};

} // namespace

using SqliteOutsideCalls = OutsideCalls;
using ServerOutsideCalls = OutsideCalls;

TEST_P(SqliteOutsideCalls, OnlyTheFunctionsThatTheGuardRefusesReachBeyondTheDatabase)
{
    QStringList reaching;
    const Table functions = db.query("select distinct name, narg from pragma_function_list order by name");
    // Without a minimum, an empty list would skip the loop and measure nothing.
    ASSERT_GT(functions.rows.size(), 100u);
    for (const Row& function : functions.rows) {
        const QString name = function[0].text();
        const int arguments = function[1].text().toInt();
        // A negative count means a variable number of arguments, and 0 to 3 of them are tried. A
        // function with a fixed count of 2 is called once, with the probe's path as both
        // arguments.
        for (int count = std::max(arguments, 0); count <= (arguments < 0 ? 3 : arguments); ++count) {
            const QString call =
                QString("select %1(%2)").arg(name, QVector<QString>(count, path).toList().join(", "));
            if (!outsideCallsOf(call).isEmpty() && !reaching.contains(name))
                reaching.append(name);
        }
    }
    // The order is that of the query, by name. A function with several argument counts has several
    // rows there, hence the check for repeats above.
    EXPECT_THAT(reaching, ElementsAreArray({"blob_export", "blob_import", "load_extension"}));
    for (const QString& name : reaching)
        EXPECT_THAT(refusalOfInputSql(QString("select %1(%2)").arg(name, path), SqlClient::SQLite),
                    Has(QString("calls %1()").arg(name)));

    const Table modules = db.query("select name from pragma_module_list order by name");
    ASSERT_GT(modules.rows.size(), 10u);
    for (const Row& module : modules.rows) {
        const QString name = module[0].text();
        // The drop comes last so that the next module finds the name probe free; otherwise its
        // create statements would fail on the existing table.
        for (const QString& sql :
             QStringList{"select * from " + name, QString("select * from %1(%2)").arg(name, path),
                         QString("create virtual table temp.probe using %1(%2)").arg(name, path),
                         "create virtual table temp.probe using " + name, "drop table if exists temp.probe"})
            EXPECT_THAT(outsideCallsOf(sql), IsEmpty()) << sql;
    }
}

// Only this process is watched. A file that the server opens by itself leaves no trace here, while
// LOCAL makes the client library in this process read the file, which is recorded.
TEST_P(ServerOutsideCalls, OnlyLocalFilesOfMariaDBReachBeyondTheServer)
{
    OdbcStatement statement;
    statement.allocate(connection);
    statement.execute("create table t (s text)");
    // The server's own file functions, which the server allows or not, and what its client sends.
    const QStringList statements =
        db.engine == Engine::PostgreSQL
            ? QStringList{"select lo_import(" + path + ")", "select pg_read_file(" + path + ")",
                          "copy t from " + path, "select lo_export(lo_create(0), " + path + "2)",
                          "copy (select 1) to " + path + "3"}
            : QStringList{"select load_file(" + path + ")", "select 1 into outfile " + path + "2",
                          "load data infile " + path + " into table t",
                          "load data local infile " + path + " into table t",
                          "LOAD XML LOCAL INFILE " + path + " INTO TABLE t",
                          "execute immediate 'load data local infile " + probe + " into table t'",
                          "prepare s from 'load data local infile " + probe + " into table t'",
                          // The server passes over a version comment for a later version.
                          "LOAD DATA /*!99999 'x */ LOCAL INFILE " + path + " INTO TABLE t -- '"};
    QStringList reaching;
    for (const QString& sql : statements)
        if (!outsideCallsOf(sql).isEmpty())
            reaching.append(sql);
    const SqlClient client = db.engine == Engine::PostgreSQL ? SqlClient::PostgreSQL : SqlClient::MariaDB;
    // The last statement hides its LOCAL from a reader that takes the comment's content as SQL:
    // the quote before x would open a string that runs to the quote starting the path. The server
    // skips the comment, sees LOCAL INFILE and asks for the file.
    if (client == SqlClient::MariaDB)
        EXPECT_THAT(reaching, ElementsAreArray({statements[3], statements[4], statements[7]}));
    else
        EXPECT_THAT(reaching, IsEmpty());
    // The guard must agree both ways: a statement that reached out needs a refusal, and one that
    // did not must be let through, so refusing too much fails as well.
    for (const QString& sql : statements)
        EXPECT_EQ(refusalOfInputSql(sql, client).isEmpty(), !reaching.contains(sql)) << sql;
}

ON_ENGINES(SqliteOutsideCalls, Engine::SQLite);
ON_ENGINES(ServerOutsideCalls, Engine::PostgreSQL, Engine::MariaDB);

// Measures what the plug-in's SQLite connections offer: every function and virtual-table module is called
// with representative arguments, one name a child process, while the calls that reach outside the connection
// are counted here, where they take the place of the C library's and SQLite's own.
//
//   sqlite-reach KIND DIRECTORY [nowhere]
//
// KIND: sqlite, spatialite or gis; the files go into DIRECTORY. The connection is one whose own SQL may
// reach outside, or, with "nowhere", one whose SQL may not.
//
// It prints "functions N", "modules N", then a line for each name that reached outside:
//   function NAME: WHAT...          WHAT: file (one that an argument names), library, connection, sql (the
//   module NAME: WHAT...            SQL of an argument ran), data:BASENAME (a file of the library's own)

#include "common/SqlText.h"
#include "common/SqliteHandles.h"
#include "gis/Spatialite.h"
#include "gis/WorkDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

bool armed = false;
int notes = -1; ///< where a child writes what it reaches, a line each: what, a tab and the path

template<class Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

/// Written at once, so that a call that never returns or crashes has told what it reached before.
void note(const char* what, const char* path)
{
    if (!armed || notes < 0)
        return;
    char line[4096];
    const int length = std::snprintf(line, sizeof line, "%s\t%s\n", what, path ? path : "");
    if (std::getenv("REACH_TRACE"))
        std::fputs(line, stderr);
    if (length > 0 && write(notes, line, std::min<size_t>(length, sizeof line - 1)) < 0)
        _exit(1);
}

const char* openedFor(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) ? "write" : "open";
}

const char* openedFor(const char* mode)
{
    return std::strpbrk(mode, "wa+") ? "write" : "open";
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

// The interposed calls. The program exports them, so that every library of the process calls these.
#define INTERPOSED __attribute__((visibility("default")))
extern "C" {

// open() and openat(), in both sizes: the mode follows the flags only where a file may be made.
#define INTERPOSE_OPEN(name, ...)                                                                            \
    INTERPOSED int name(__VA_ARGS__ const char* path, int flags, ...)                                        \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start(arguments, flags);                                                                          \
        const mode_t mode = modeOf(flags, arguments);                                                        \
        va_end(arguments);                                                                                   \
        note(openedFor(flags), path);                                                                        \
        return real<int (*)(__VA_ARGS__ const char*, int, mode_t)>(#name)(DIRECTORY_OF_##name path, flags,   \
                                                                          mode);                             \
    }
#define DIRECTORY_OF_open
#define DIRECTORY_OF_open64
#define DIRECTORY_OF_openat directory,
#define DIRECTORY_OF_openat64 directory,
INTERPOSE_OPEN(open)
INTERPOSE_OPEN(open64)
INTERPOSE_OPEN(openat, int directory, )
INTERPOSE_OPEN(openat64, int directory, )

INTERPOSED int __open_2(const char* path, int flags)
{
    note(openedFor(flags), path);
    return real<int (*)(const char*, int)>("__open_2")(path, flags);
}

INTERPOSED int __open64_2(const char* path, int flags)
{
    note(openedFor(flags), path);
    return real<int (*)(const char*, int)>("__open64_2")(path, flags);
}

INTERPOSED int __openat_2(int directory, const char* path, int flags)
{
    note(openedFor(flags), path);
    return real<int (*)(int, const char*, int)>("__openat_2")(directory, path, flags);
}

INTERPOSED FILE* fopen(const char* path, const char* mode)
{
    note(openedFor(mode), path);
    return real<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

INTERPOSED FILE* fopen64(const char* path, const char* mode)
{
    note(openedFor(mode), path);
    return real<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

INTERPOSED FILE* freopen(const char* path, const char* mode, FILE* stream)
{
    note(openedFor(mode), path);
    return real<FILE* (*)(const char*, const char*, FILE*)>("freopen")(path, mode, stream);
}

INTERPOSED DIR* opendir(const char* path)
{
    note("open", path);
    return real<DIR* (*)(const char*)>("opendir")(path);
}

INTERPOSED void* dlopen(const char* path, int flags)
{
    note("library", path);
    return real<void* (*)(const char*, int)>("dlopen")(path, flags);
}

INTERPOSED int sqlite3_open_v2(const char* path, sqlite3** database, int flags, const char* vfs)
{
    note("connection", path);
    return real<int (*)(const char*, sqlite3**, int, const char*)>("sqlite3_open_v2")(path, database, flags,
                                                                                      vfs);
}

INTERPOSED int sqlite3_open(const char* path, sqlite3** database)
{
    note("connection", path);
    return real<int (*)(const char*, sqlite3**)>("sqlite3_open")(path, database);
}

INTERPOSED int sqlite3_open16(const void* path, sqlite3** database)
{
    note("connection", "");
    return real<int (*)(const void*, sqlite3**)>("sqlite3_open16")(path, database);
}

// A socket, a connection or a look-up of a host is noted and fails at once: nothing leaves the machine.
INTERPOSED int socket(int domain, int type, int protocol)
{
    if (domain == AF_UNIX)
        return real<int (*)(int, int, int)>("socket")(domain, type, protocol);
    note("network", "");
    errno = EACCES;
    return -1;
}

INTERPOSED int connect(int, const struct sockaddr*, socklen_t)
{
    note("network", "");
    errno = ECONNREFUSED;
    return -1;
}

INTERPOSED int getaddrinfo(const char* host, const char*, const struct addrinfo*, struct addrinfo**)
{
    note("network", host);
    return EAI_FAIL;
}

INTERPOSED struct hostent* gethostbyname(const char* host)
{
    note("network", host);
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

/// What a library waits for between its attempts is not waited for: it would take the time of a hang.
INTERPOSED int sqlite3_sleep(int)
{
    return 0;
}

/// Called by AddressSanitizer before it reports an error in a library, as it then reads files of its own.
INTERPOSED void __asan_on_error()
{
    armed = false;
}

} // extern "C"

namespace {

void restoreFiles();

QString directory;
SqliteReach reach = SqliteReach::OwnSql;

QString probePath(const char* name)
{
    return directory + "/probe/" + name;
}

/// A value of an argument: a text, an integer, or the blob that a query gives.
struct Value {
    enum { Text, Integer, Blob } kind;
    QString text;
};

using Arguments = std::vector<Value>;

Value text(const QString& value)
{
    return {Value::Text, value};
}

/// The texts of the arguments, and the shapes in which functions take them.
std::vector<Arguments> argumentsFor(int count, bool hasProcedures)
{
    const Value path = text(probePath("file.txt"));
    // A local address, which no call reaches: the calls that would connect are refused here.
    const Value url = text("http://127.0.0.1:9/probe.xml");
    // SQL that reaches a file of its own where it runs.
    const Value sql = text("ATTACH " + sqlLiteral(probePath("sql.db")) + " AS probe_sql");
    const Value one{Value::Integer, "1"};
    const Value procedure{Value::Blob, "SELECT SqlProc_FromText(" + sqlLiteral(sql.text) + ")"};
    const Value bytes{Value::Blob, "SELECT zeroblob(4)"};
    const Value xml{Value::Blob, "SELECT XB_Create(CAST('<a/>' AS BLOB))"};
    // Geometries with numbers that no sound call gives them.
    const Value polygon{Value::Blob, "SELECT GeomFromText('POLYGON((0 0, 1 0, 1 1, 0 0))', 4326)"};
    const Value line{Value::Blob, "SELECT GeomFromText('LINESTRING(0 0, 1 1, 2 0)', 4326)"};
    const Value point{Value::Blob, "SELECT MakePoint(1, 2, 4326)"};
    const Value beyondInt{Value::Integer, "2147483648"}, minusOne{Value::Integer, "-1"},
        zero{Value::Integer, "0"};
    const Value storedProcedure = text("probe_p");
    const Value table = text("probe_t"), column = text("geom"), charset = text("UTF-8");
    const std::vector<std::vector<Value>> shapes = {
        {path},
        {url},
        {sql},
        {procedure},
        {path, charset, one},
        {table, column, path, charset},
        {bytes, path},
        {table, path, charset},
        {path, table, charset, Value{Value::Integer, "4326"}},
        {procedure, path},
        {one},
        {sql, path},
        {xml, path},
        {storedProcedure},
        {text(directory + "/probe"), table, charset},
        // Before the polygon, with which ST_Subdivide() never ends.
        {point, zero},
        {line, minusOne},
        {polygon, beyondInt},
    };
    std::vector<Arguments> all;
    for (const auto& shape : shapes) {
        if (!hasProcedures && shape[0].kind == Value::Blob && shape[0].text != bytes.text)
            continue;
        Arguments arguments;
        for (int i = 0; i < count; ++i)
            arguments.push_back(i < int(shape.size()) ? shape[i] : shape.size() > 1 ? one : shape[0]);
        all.push_back(arguments);
    }
    return all;
}

void bind(sqlite3* database, sqlite3_stmt* statement, int index, const Value& value)
{
    if (value.kind == Value::Integer) {
        sqlite3_bind_int64(statement, index, value.text.toLongLong());
        return;
    }
    if (value.kind == Value::Text) {
        const QByteArray utf8 = value.text.toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        return;
    }
    SqliteStatement query;
    prepareSqlite(query, database, value.text);
    if (query && sqlite3_step(query.get()) == SQLITE_ROW)
        sqlite3_bind_value(statement, index, sqlite3_column_value(query.get(), 0));
}

void run(sqlite3* database, const QString& sql, const Arguments& arguments = {})
{
    SqliteStatement statement;
    if (prepareSqlite(statement, database, sql) != SQLITE_OK || !statement)
        return;
    for (int i = 0; i < int(arguments.size()); ++i)
        bind(database, statement.get(), i + 1, arguments[i]);
    armed = true;
    int code = SQLITE_ROW;
    for (int steps = 0; steps < 3 && (code = sqlite3_step(statement.get())) == SQLITE_ROW; ++steps) {
    }
    armed = false;
    if (std::getenv("REACH_TRACE"))
        std::fprintf(stderr, "%s: %d %s\n", sql.toUtf8().constData(), code, sqlite3_errmsg(database));
}

void callFunction(sqlite3* database, const QString& name, int count, bool hasProcedures)
{
    QStringList counts;
    for (int n : count < 0 ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{count})
        for (const Arguments& arguments : argumentsFor(n, hasProcedures)) {
            QStringList marks;
            for (int i = 0; i < n; ++i)
                marks.append("?");
            run(database, "SELECT " + sqlIdentifier(name) + '(' + marks.join(',') + ')', arguments);
            run(database, "DETACH probe_sql");
        }
}

void useModule(sqlite3* database, const QString& name)
{
    const QString path = sqlLiteral(probePath("file.txt"));
    for (const QString& arguments :
         {path, path + ", 'UTF-8', 1", path + ", 'UTF-8', 4326", QString("probe_t")}) {
        run(database,
            "CREATE VIRTUAL TABLE temp.probe_v USING " + sqlIdentifier(name) + '(' + arguments + ')');
        run(database, "SELECT * FROM temp.probe_v");
        run(database, "DROP TABLE temp.probe_v");
        run(database, "SELECT * FROM " + sqlIdentifier(name) + '(' + arguments + ')');
    }
}

/// What a call reached: nothing of note (the connection's own file, its directory, SQLite's temporary files),
/// a file that an argument names, the file of the SQL given, a library, a connection, or a file of the
/// library's own.
std::string classify(const std::string& what, const std::string& path)
{
    const std::string own = (directory + "/main.db").toStdString();
    const std::string sql = probePath("sql.db").toStdString();
    if ((what == "open" || what == "write") && (path.rfind(own, 0) == 0 || path == directory.toStdString() ||
                                                path.find("etilqs_") != std::string::npos))
        return {};
    // SQLite reseeds its random numbers in a child at the first file that it opens.
    if (path == "/dev/urandom")
        return {};
    // A connection to a library's own database, such as PROJ's, is one of its files.
    const bool isLibrarys = path.rfind("/", 0) == 0 && path.rfind(directory.toStdString() + '/', 0) != 0;
    if ((what == "connection" && !isLibrarys) || what == "library" || what == "network")
        return what;
    if (path.rfind(sql, 0) == 0)
        return "sql";
    // A relative path is an argument that was taken for a file name, such as a table's.
    if (path.rfind((directory + "/probe").toStdString(), 0) == 0 || path.rfind("/", 0) != 0)
        return what == "write" ? "write" : "file";
    std::string name = path.substr(path.rfind('/') + 1);
    std::replace(name.begin(), name.end(), ' ', '_');
    return "data:" + name;
}

SqliteDatabase openKind(const QString& kind, WorkDatabase& work)
{
    if (kind == "gis") {
        work.open(directory + "/main.db");
        return SqliteDatabase(nullptr);
    }
    SqliteDatabase database;
    openSqlite(database, directory + "/main.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
               SqliteSchema::Trusted, reach);
    // As readSQLite's own SQL has it.
    sqlite3_enable_load_extension(database.get(), reach == SqliteReach::OwnSql);
    return database;
}

/// A connection of the kind measured, with SpatiaLite where the kind has it.
struct Connection {
    explicit Connection(const QString& kind) : plain(openKind(kind, work))
    {
        if (kind == "spatialite")
            cache = registerSpatialite(get());
    }
    sqlite3* get() const { return plain ? plain.get() : work.get(); }

    // Released from the last to the first.
    SpatialiteCache cache;
    WorkDatabase work;
    SqliteDatabase plain;
};

/// The connection that each child uses, opened once with its schema read: a child costs a fork, not an open.
const Connection* measured = nullptr;

/// Forks for each name, so that a call that crashes or never ends is one finding, not the end.
std::string measureInChild(const std::function<void(sqlite3*)>& use)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        return "pipe";
    restoreFiles();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        notes = pipes[1];
        // SpatiaLite tells of its imports and exports on standard output, which is the measure's own.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
            dup2(null, STDOUT_FILENO);
        alarm(5);
        use(measured->get());
        _exit(0);
    }
    close(pipes[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(pipes[0]);
    std::set<std::string> found;
    for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts))
        if (const std::string reach =
                classify(line.section('\t', 0, 0).toStdString(), line.section('\t', 1).toStdString());
            !reach.empty())
            found.insert(reach);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        found.insert(WTERMSIG(status) == SIGALRM ? "hung" : "crashed");
    else if (WEXITSTATUS(status) != 0)
        found.insert("crashed"); // as a sanitizer ends a process
    std::string line;
    for (const std::string& each : found)
        line += ' ' + each;
    return line;
}

std::vector<std::pair<QString, int>> listOf(sqlite3* database, const char* sql)
{
    std::vector<std::pair<QString, int>> list;
    SqliteStatement query;
    prepareSqlite(query, database, sql);
    while (query && sqlite3_step(query.get()) == SQLITE_ROW)
        list.emplace_back(sqliteColumnText(query.get(), 0), sqlite3_column_int(query.get(), 1));
    return list;
}

void prepareFiles(const QString& kind)
{
    QDir().mkpath(probePath(""));
    QFile file(probePath("file.txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write("a,b\n1,2\n");
    QFile::remove(directory + "/main.db");
    const Connection connection(kind);
    sqlite3* handle = connection.get();
    if (kind != "sqlite")
        execSqlite(handle,
                   "SELECT InitSpatialMetadata(1, 'WGS84'); CREATE TABLE probe_t(id INTEGER PRIMARY KEY);"
                   "SELECT AddGeometryColumn('probe_t', 'geom', 4326, 'POINT', 'XY');"
                   "INSERT INTO probe_t VALUES (1, MakePoint(1, 2, 4326));"
                   "SELECT StoredProc_CreateTables();"
                   "SELECT StoredProc_Register('probe_p', 'probe', SqlProc_FromText(" +
                       sqlLiteral("ATTACH " + sqlLiteral(probePath("sql.db")) + " AS probe_sql") + "))");
    else
        execSqlite(handle, "CREATE TABLE probe_t(id INTEGER PRIMARY KEY, geom)");
}

/// Each name meets the same files: what an earlier one did to them is undone. The connection's file keeps its
/// place, which the measured connection holds open: it is written over.
void restoreFiles()
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(directory + "/main.db" + suffix);
    static const QByteArray content = [] {
        QFile file(directory + "/template.db");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QFile file(directory + "/main.db");
    if (!file.open(QIODevice::ReadWrite) || file.readAll() != content) {
        file.close();
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }
    QDir probe(probePath(""));
    for (const QString& name : probe.entryList(QDir::Files))
        if (name != "file.txt")
            probe.remove(name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const QCoreApplication application(argc, argv);
    if (argc == 4)
        reach = std::string(argv[3]) == "nowhere" ? SqliteReach::Nowhere : SqliteReach::OwnSql;
    const QString kind = argv[1];
    directory = QDir(argv[2]).absolutePath();
    // Arguments taken for relative file names land there too.
    if (chdir(argv[2]) != 0)
        return 2;
    // The functions that SpatiaLite offers only where it is told to: the most that a user can have.
    setenv("SPATIALITE_SECURITY", "relaxed", 1);
    if (kind != "sqlite" && !isSpatialiteAvailable())
        return 3;
    prepareFiles(kind);
    QFile::remove(directory + "/template.db");
    QFile::rename(directory + "/main.db", directory + "/template.db");
    restoreFiles();

    std::vector<std::pair<QString, int>> functions, modules;
    {
        const Connection connection(kind);
        functions =
            listOf(connection.get(), "SELECT DISTINCT name, narg FROM pragma_function_list ORDER BY 1, 2");
        modules = listOf(connection.get(), "SELECT name, 0 FROM pragma_module_list ORDER BY 1");
    }
    // SQLite reads the schema at the first statement, and seeds its random numbers from the system at their
    // first use: the children find both done.
    const Connection connection(kind);
    execSqlite(connection.get(), "SELECT count(*), randomblob(1) FROM sqlite_schema");
    measured = &connection;
    std::map<QString, std::vector<int>> counts;
    for (const auto& [name, count] : functions)
        counts[name].push_back(count);
    const bool hasProcedures = counts.count("sqlproc_fromtext") > 0;
    std::printf("functions %zu\nmodules %zu\n", counts.size(), modules.size());

    for (const auto& [name, argumentCounts] : counts) {
        if (const char* only = std::getenv("REACH_ONLY"); only && name != only)
            continue;
        const std::string found = measureInChild([&](sqlite3* connection) {
            for (int count : argumentCounts)
                callFunction(connection, name, count, hasProcedures);
        });
        if (!found.empty())
            std::printf("function %s:%s\n", name.toUtf8().constData(), found.c_str());
    }
    for (const auto& [name, unused] : modules) {
        const std::string found = measureInChild([&](sqlite3* connection) { useModule(connection, name); });
        if (!found.empty())
            std::printf("module %s:%s\n", name.toUtf8().constData(), found.c_str());
    }
    return 0;
}

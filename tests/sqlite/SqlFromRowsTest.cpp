#include "SqliteTest.h"

#include "support/Databases.h"

#include <QFile>

namespace {

/// A reader whose SQL comes from the input column "q", on the same SQLite file.
struct Reader {
    const char* element;
    bool byDriver; ///< the connection is the ODBC driver's, which the plug-in cannot configure
    bool expands;  ///< the text's variables are replaced before it is sent
};

// SQLite's functions that reach into the process: the plug-in's own connections refuse them, and the texts
// for a driver's connections are refused before they are sent, after their variables are replaced.
TEST(SqlFromRows, CannotLoadALibraryOrRegisterATokenizer)
{
    Workbench bench;
    const TestDatabase db(Engine::SQLite);
    db.addLink(bench);
    SqliteFile(db.name).execute("CREATE TABLE t(x); INSERT INTO t VALUES (1)");
    bench.parameters.variables["E"] = "";
    const QString mark = bench.path("loaded");
    qputenv("EXTENSION_PROBE_MARK", mark.toUtf8());

    const Reader readers[] = {
        {"readSQLite fileName='FILE' mode='2'", false, false},
        {"readSQLite fileName='FILE' mode='3' openMode='1'", false, false},
        {"readODBC odbcname='db' mode='2'", true, true},
        {"readODBC odbcname='db' mode='5'", true, false},
        {"readOleDB2 oledbName='db' job='3'", true, true},
    };
    const struct {
        QString sql;
        const char* function; ///< that the text calls once it is expanded
        const char* engineError;
    } cases[] = {
        {QString("SELECT load_extension('%1') AS x").arg(EXTENSION_PROBE), "load_extension",
         "not authorized"},
        {QString("select LOAD_ext${E}ension('%1') as x").arg(EXTENSION_PROBE), "load_extension",
         "SQLite says"},
        {"select fts3_tokenizer('evil', x'4141414141414141') as x", "fts3_tokenizer",
         "fts3tokenize disabled"},
        // The address of a library, which would help the call above.
        {"select hex(fts3_tokenizer('simple')) as x", "fts3_tokenizer", nullptr},
    };
    for (const Reader& reader : readers) {
        for (const auto& [sql, function, engineError] : cases) {
            SCOPED_TRACE(QString(reader.element) + ": " + sql);
            const RunResult result =
                bench.run(QString("<%1 colSQL='q'/>").arg(QString(reader.element).replace("FILE", db.name)),
                          {Table{{"q"}, {{sql}}}});
            EXPECT_FALSE(QFile::exists(mark));
            const bool callsIt = reader.expands || !sql.contains("${E}");
            const QString refusal =
                QString("the SQL of column 'q' calls %1(), which SQL from the input may not").arg(function);
            // A statement that gets a status gets that of a failed one.
            if (reader.byDriver && callsIt && QString(reader.element).contains("mode='5'")) {
                EXPECT_TRUE(result.succeeded());
                EXPECT_EQ(result.table.column("_Status"), Row{4});
                EXPECT_THAT(result.warnings(), Has(refusal));
            } else if (reader.byDriver && callsIt) {
                EXPECT_TRUE(result.failed());
                EXPECT_THAT(result.errors(), Has("ERROR: " + refusal));
            } else if (!reader.byDriver && engineError) {
                EXPECT_TRUE(result.failed());
                EXPECT_THAT(result.errors(), Has(engineError));
            } else if (!reader.byDriver) {
                EXPECT_EQ(result.table.rows, Rows{{""}});
            }
        }
    }
    // The graph's own SQL may load a library, which the driver allows.
    EXPECT_TRUE(
        bench.run("<readODBC odbcname='db'><sql>" + cases[0].sql.toHtmlEscaped() + "</sql></readODBC>")
            .succeeded());
    EXPECT_TRUE(QFile::exists(mark));
}

} // namespace

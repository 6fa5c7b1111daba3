// What the providers do for consumers other than the readers.

#include "connections/OleDBCommands.h"
#include "connections/OleDBConnection.h"
#include "oledb/RowsetReader.h"
#include "support/Databases.h"
#include "support/SasFiles.h"

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// Reads a whole rowset into a table. The column list supplies both the names of the row's columns
// and the reader's bindings, in the same order, so each value lands under its own name.
Table tableOf(const ComPtr<IRowset>& rowset)
{
    OleDBColumns columns;
    // The call returns something that tests as true on an error. ASSERT cannot be used here, as it
    // returns without a value.
    EXPECT_FALSE(columns.read(rowset.get(), "Test"));
    OneRow row;
    for (const DBCOLUMNINFO& column : columns.named())
        row.addColumn(fromOleText(column.pwszName));
    ValueLosses losses;
    RowsetReader reader(rowset, "Test", losses);
    reader.start(columns.named(), 512, 1);
    Table table;
    // The reader is told the number of the row it is about to read, counted from 1. The first
    // outcome other than a row ends the loop.
    while (reader.readRow(row.getAllColForWrite(), table.rows.size() + 1) == RowsetReader::Outcome::Row)
        table.append(row);
    return table;
}

/// A null restriction is left empty.
Table schemaRowset(const ComPtr<IOpenRowset>& session, GUID schema, const QStringList& restrictions)
{
    // Holds the strings that the VARIANTs in values point to, so it must live until GetRowset has
    // returned.
    std::vector<TextVariant> texts;
    std::vector<VARIANT> values;
    for (const QString& text : restrictions)
        values.push_back(text.isNull() ? VARIANT() : texts.emplace_back(text));
    ComPtr<IDBSchemaRowset> schemas;
    ComPtr<IRowset> rowset;
    // GetRowset is called only if the session offers the schema interface. The exception fails the
    // calling test.
    if (FAILED(session.query(schemas)) ||
        FAILED(schemas->GetRowset(nullptr, schema, values.size(), values.data(), IID_IRowset, 0, nullptr,
                                  rowset.put())))
        throw std::runtime_error("no schema rowset");
    return tableOf(rowset);
}

class OdbcProvider : public DatabaseTest {
protected:
    // The base class is constructed first, so the bench is ready when the session is opened
    // through the link db.
    OdbcProvider() { openOleDBConnection("db", &bench.parameters, session, "Test"); }

    ComPtr<IOpenRowset> session;
};

using OdbcProviderBatch = OdbcProvider;

} // namespace

TEST_P(OdbcProvider, ListsTablesAndTheColumnsOfExactlyOne)
{
    // The underscore is a wildcard in SQL patterns: a_b taken as a pattern would also match axb
    // and bring in its column other.
    db.execute("CREATE TABLE a_b(id INTEGER, née VARCHAR(10), price DOUBLE PRECISION)");
    db.execute("CREATE TABLE axb(other INTEGER)");
    db.execute("CREATE VIEW v AS SELECT * FROM axb");

    // The restrictions stand in the order catalog, schema, table name and table type; the last one
    // keeps the view v out.
    const Table tables = schemaRowset(session, DBSCHEMA_TABLES, {{}, {}, {}, "TABLE"});
    EXPECT_EQ(tables.columns.value(2), "TABLE_NAME");
    EXPECT_THAT(tables.column("TABLE_NAME"), UnorderedElementsAre("a_b", "axb"));

    // pick chooses by engine, in the order PostgreSQL, MariaDB, SQLite.
    const QString schema = db.pick("public", db.name, "main");
    // From the bare name to the fully qualified one, each set of restrictions must find the same
    // three columns.
    for (const QStringList& restrictions : {QStringList{{}, {}, "a_b", {}},
                                            {{}, schema, "a_b", {}},
                                            {db.pick(db.name, "def", "main"), schema, "a_b", {}}}) {
        const Table columns = schemaRowset(session, DBSCHEMA_COLUMNS, restrictions);
        ASSERT_THAT(columns.column("COLUMN_NAME"), ElementsAre("id", "née", "price"));
        // These are OLE DB type numbers: 3 is a four-byte integer, 130 a Unicode text and 5 a
        // double.
        EXPECT_THAT(columns.column("DATA_TYPE"), ElementsAre("3", "130", "5"));
        EXPECT_THAT(columns.column("CHARACTER_OCTET_LENGTH"),
                    ElementsAre(missing, testing::Ne(Value()), missing));
    }
    // An unknown table gives an empty rowset and not an error.
    EXPECT_EQ(schemaRowset(session, DBSCHEMA_COLUMNS, {{}, {}, "none", {}}).rows, Rows());
}

TEST_P(OdbcProvider, ARowsetOutlivesItsSessionAndConvertsToAnyBinding)
{
    db.execute("CREATE TABLE t(x DOUBLE PRECISION, s VARCHAR(9))");
    db.execute("INSERT INTO t VALUES (0.25, '1234.5')");
    ComPtr<IRowset> rowset;
    OleDBColumns columns;
    ASSERT_FALSE(executeOleDBCommand(session.get(), "SELECT * FROM t", rowset, columns));
    // The rowset has to keep alive whatever it needs of the connection, since everything below
    // happens after the session is released.
    session.reset();

    struct Record {
        char16_t numberAsText[8];
        double textAsNumber;
        char cutText[4];
        DBLENGTH wholeLength;
        DBSTATUS cutStatus;
    } record{};
    // Column 2 is bound twice, as a number and as a text that is too long for its buffer. The
    // first binding leaves its offset at 0, where numberAsText stands with its 16 bytes. The
    // fourth names a column 3 that the table does not have.
    const DBBINDING bindings[] = {{.iOrdinal = 1, .dwPart = DBPART_VALUE, .cbMaxLen = 16},
                                  {.iOrdinal = 2,
                                   .obValue = offsetof(Record, textAsNumber),
                                   .dwPart = DBPART_VALUE,
                                   .wType = DBTYPE_R8},
                                  {.iOrdinal = 2,
                                   .obValue = offsetof(Record, cutText),
                                   .obLength = offsetof(Record, wholeLength),
                                   .obStatus = offsetof(Record, cutStatus),
                                   .cbMaxLen = 4,
                                   .wType = DBTYPE_STR},
                                  {.iOrdinal = 3}};
    ComPtr<IAccessor> accessors;
    HACCESSOR accessor = 0;
    ASSERT_EQ(rowset.query(accessors), S_OK);
    // One bad binding makes the whole call fail; without the fourth the same array is accepted.
    EXPECT_EQ(accessors->CreateAccessor(DBACCESSOR_ROWDATA, 4, bindings, 0, &accessor, nullptr),
              DB_E_BADBINDINFO);
    ASSERT_EQ(accessors->CreateAccessor(DBACCESSOR_ROWDATA, 3, bindings, 0, &accessor, nullptr), S_OK);

    HROW row = 0;
    // A pointer that is not null makes the provider fill this array instead of allocating one.
    HROW* rows = &row;
    DBCOUNTITEM obtained = 0;
    ASSERT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows), S_OK);
    ASSERT_EQ(rowset->GetData(row, accessor, &record), S_OK);
    EXPECT_EQ(fromOleText(record.numberAsText), "0.25");
    EXPECT_EQ(record.textAsNumber, 1234.5);
    // Four bytes hold three characters and the terminator, while the length still reports all 6
    // bytes of 1234.5 and the status tells of the cut.
    EXPECT_STREQ(record.cutText, "123");
    EXPECT_EQ(record.wholeLength, 6);
    EXPECT_EQ(record.cutStatus, DBSTATUS_S_TRUNCATED);

    // The row is still held, so no further one is given out. Once it is released its handle is
    // invalid, and the next fetch reaches the end of the rowset.
    EXPECT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows), DB_E_ROWSNOTRELEASED);
    EXPECT_EQ(rowset->ReleaseRows(1, rows, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(rowset->GetData(row, accessor, &record), DB_E_BADROWHANDLE);
    EXPECT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows), DB_S_ENDOFROWSET);
}

ON_EVERY_ENGINE(OdbcProvider);

TEST_P(OdbcProviderBatch, GivesAResultForEachStatementAndMissesNoError)
{
    db.execute("CREATE TABLE t(n INTEGER)");
    db.addLink(bench, "db", db.pick("", "OPTION=67108864", "")); // several statements in one text
    // Replaces the session that the fixture opened, because that one was made before the link had
    // the new option.
    ASSERT_FALSE(openOleDBConnection("db", &bench.parameters, session, "Test"));
    ComPtr<ICommandText> command;
    ASSERT_FALSE(
        createOleDBCommand(session.get(), "INSERT INTO t VALUES (1), (2); SELECT n FROM t", command, "Test"));

    ComPtr<IMultipleResults> results;
    ComPtr<IRowset> rowset;
    DBROWCOUNT count = 0;
    // Each call moves on to the next result and overwrites count and rowset.
    const auto next = [&] {
        return results->GetResult(nullptr, DBRESULTFLAG_DEFAULT, IID_IRowset, &count, rowset.put());
    };
    ASSERT_EQ(command->Execute(nullptr, IID_IMultipleResults, nullptr, nullptr, results.put()), S_OK);
    EXPECT_EQ(next(), S_OK);
    // The insert reports its two rows as a count; the select that follows reports its rows as a
    // rowset.
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(next() == S_OK && rowset);
    EXPECT_EQ(tableOf(rowset).rows, (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(next(), DB_S_NORESULT);

    // The first statement succeeds and the second names a table that does not exist; Execute must
    // report that failure even though no result is asked for.
    command->SetCommandText(DBGUID_DEFAULT, u"DELETE FROM t; DELETE FROM nowhere");
    EXPECT_TRUE(FAILED(command->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr)));
}

// OdbcProviderBatch is an alias of the fixture, which lets this test have its own list of engines.
ON_ENGINES(OdbcProviderBatch, Engine::PostgreSQL, Engine::MariaDB);

TEST(SasProvider, ListsTheFilesOfItsDirectory)
{
    Workbench bench;
    // A file without rows is enough to be listed, under its name without the extension; the text
    // file beside it must not appear.
    writeSasFile(bench.path("Sales.sas7bdat"), Table{{"n:F"}, {}});
    bench.writeFile("notes.txt", "");
    ComPtr<IOpenRowset> session;
    ASSERT_FALSE(openOleDBConnectionString(sasConnectionPrefix + bench.directory.path(), &bench.parameters,
                                           session, "Test"));
    EXPECT_THAT(schemaRowset(session, DBSCHEMA_TABLES, {}).column("TABLE_NAME"), ElementsAre("Sales"));
}

/*
 * Reads three results one after another through one statement, each with a new reader, and checks
 * that the column of one does not disturb the next, whose type differs.
 */
#include "odbcapi/ResultReader.h"
#include "support/Databases.h"

namespace {

using ResultReader = DatabaseTest;

// How each kind of value arrives is shown through readODBC, in tests/odbc/.
TEST_P(ResultReader, LeavesItsStatementFitForAnotherResult)
{
    db.execute("create table t (n integer, s text)");
    db.execute("insert into t values (1, 'a'), (2, 'b'), (3, 'c')");
    OdbcConnection connection;
    connection.allocate();
    ASSERT_TRUE(SQL_SUCCEEDED(connection.connect(db.connectionString())));
    OdbcStatement statement;
    statement.allocate(connection);

    for (const auto& [column, expected] : {std::pair{"n", u"123"}, {"s", u"abc"}, {"n", u"123"}}) {
        ASSERT_EQ(statement.execute(QString("select %1 from t order by n").arg(column)), SQL_SUCCESS);
        // Blocks of two split the three rows into 2 and 1, so the loop needs a second fetch().
        OdbcResultReader reader(statement, describeColumns(statement).value(), {.blockRows = 2});
        std::u16string values;
        // After fetch() the reader already stands on the first row of the block.
        while (reader.nextInBlock() || reader.fetch() == OdbcResultReader::Fetched::Rows)
            values += reader.value(0).text();
        EXPECT_EQ(values, expected);
        EXPECT_EQ(reader.fetchAnswer(), SQL_NO_DATA);
        // The statement cannot execute again while its cursor is open.
        statement.closeCursor();
    }
}

ON_EVERY_ENGINE(ResultReader);

} // namespace

/*
 * Runs queries and column listings through the source that openMetaOleDB2 returns. A query or an
 * error replaces the source's header and rows, and the lookup methods then read that held result,
 * so each check depends on the call before it. Column listings come back as values, which a helper
 * joins into one line for comparison.
 */
#include "sqlwizard/MetaDB.h"
#include "support/Databases.h"

namespace {

QString listed(const DBColumns& columns)
{
    QStringList texts;
    for (const DBColumnInfo& column : columns)
        texts.append(QString("%1 %2 %3").arg(column.name, column.type).arg(column.size));
    return texts.join(", ");
}

} // namespace

using OleDBCatalogue = DatabaseTest;

TEST_P(OleDBCatalogue, HoldsAQueryResultAsTrimmedTexts)
{
    db.execute("create table t (id integer)");
    const auto source = openMetaOleDB2("db", &bench.parameters);
    ASSERT_TRUE(source->isConnected());
    // The null and the text of 300 characters are both held as empty. Below, N finds the column n,
    // and an empty column name stands for the first column.
    source->runQuery("select '  a b  ' as x, null as y, '" + QString(300, 'z') + "' as z, 5 as n");
    EXPECT_EQ(source->header, (QStringList{"x", "y", "z", "n"}));
    EXPECT_EQ(source->rows, (std::vector<QStringList>{{"a b", "", "", "5"}}));
    EXPECT_EQ(source->columnIndex("N"), 3);
    EXPECT_EQ(source->columnValues(""), QStringList{"a b"});
    EXPECT_TRUE(source->columnValues("nowhere").isEmpty());
    EXPECT_TRUE(source->columnContains(0, "A B"));
    EXPECT_EQ(source->firstValue(), "a b");

    // Both names match when case is ignored, and the last one wins, hence 1 and not 0.
    source->runQuery("select 1 as a, 2 as A");
    EXPECT_EQ(source->columnIndex("a"), 1);
    source->runQuery("insert into t values (1)");
    EXPECT_TRUE(source->header.isEmpty() && source->rows.empty());

    // The error takes the place of the result as a single column, so firstValue returns the
    // message.
    source->setError("no such table");
    EXPECT_EQ(source->header, QStringList{"error"});
    EXPECT_EQ(source->firstValue(), "no such table");
    source->runQuery("");
    EXPECT_TRUE(source->header.isEmpty() && source->rows.empty());
}

TEST_P(OleDBCatalogue, NamesColumnsByTheirOleDBTypes)
{
    db.execute("create table t (id integer, name varchar(20))");
    const auto source = openMetaOleDB2("db", &bench.parameters);
    // The size is the column's length in bytes, unknown for a number.
    const QString columns = "* - 0, id I4 -1, name WString " + db.pick("40", "80", "16384");
    EXPECT_EQ(listed(source->getColumns("", "", "t")), columns);
    // A catalogue without a schema restricts nothing.
    EXPECT_EQ(listed(source->getColumns("elsewhere", "", "t")), columns);
    EXPECT_EQ(listed(source->getColumns("", "", "")), "");

    // A described number has a size of 10 or 0 here, where getColumns gave -1, and the text's size
    // is 20 rather than its length in bytes.
    EXPECT_EQ(listed(source->describeSQL("select id, name from t")),
              "* - 0, id I4 " + db.pick("10, name WString 20", "10, name WString 20", "0, name WString 0"));
    EXPECT_EQ(listed(source->describeSQL("insert into t values (1, 'a')")), "");
    EXPECT_EQ(listed(source->describeSQL("")), "");
}

ON_EVERY_ENGINE(OleDBCatalogue);

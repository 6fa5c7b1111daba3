/*
 * Lets the CreateTable action replace a table through an OLE DB link, and then repeats this with
 * provider calls made to fail. create() runs the same graph each time, which works repeatedly
 * because the graph drops the table first.
 */
#include "support/Databases.h"
#include "support/FaultyProvider.h"

#include <QRegularExpression>

namespace {

class CreateTableThroughOleDB : public DatabaseTest {
protected:
    RunResult create()
    {
        return bench.run(
            "<CreateTable odbcName='OleDB:db' tableName='t' includeDropStatement='1' opMode='2'/>",
            {Table{{"id:K", "v"}, {{1, "a"}}}});
    }
};

TEST_P(CreateTableThroughOleDB, ReplacesTheTable)
{
    // The old table has neither id nor v, so the query below succeeds only on the new one.
    db.execute("create table t (old integer)");
    const RunResult result = create();
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_NO_THROW(db.query("select id, v from t"));
}

ON_EVERY_ENGINE(CreateTableThroughOleDB);

using CreateTableWithFaults = CreateTableThroughOleDB;

TEST_P(CreateTableWithFaults, EveryFailingCallIsReportedUnderTheNumberOfItsStep)
{
    QStringList steps;
    failEachCall([&] { return create(); },
                 [&](const RunResult& result, const QString& failedCall) {
                     // An empty name stands for a run in which no call was made to fail.
                     EXPECT_EQ(result.failed(), !failedCall.isEmpty());
                     EXPECT_EQ(result.warnings().contains("'ActionCreateTable'"), result.failed());
                     const QRegularExpressionMatch step =
                         QRegularExpression("Line: (\\d+)").match(result.warnings());
                     // Each number is kept once, in the order of its first appearance, so the last
                     // five are distinct steps.
                     if (step.hasMatch() && !steps.contains(step.captured(1)))
                         steps.append(step.captured(1));
                 });
    // Those of the connection come first.
    ASSERT_GT(steps.size(), 5);
    EXPECT_EQ(steps.mid(steps.size() - 5), QStringList({"511", "522", "535", "547", "558"}))
        << steps.join(' ');
}

ON_ENGINES(CreateTableWithFaults, Engine::SQLite);

} // namespace

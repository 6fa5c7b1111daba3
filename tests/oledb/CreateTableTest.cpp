#include "support/Databases.h"
#include "support/FaultyProvider.h"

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
    db.execute("create table t (old integer)");
    const RunResult result = create();
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_NO_THROW(db.query("select id, v from t"));
}

ON_EVERY_ENGINE(CreateTableThroughOleDB);

using CreateTableWithFaults = CreateTableThroughOleDB;

TEST_P(CreateTableWithFaults, EveryFailingCallIsReported)
{
    failEachCall([&] { return create(); },
                 [](const RunResult& result, const QString& failedCall) {
                     EXPECT_EQ(result.failed(), !failedCall.isEmpty());
                     EXPECT_EQ(result.warnings().contains("'ActionCreateTable'"), result.failed());
                 });
}

ON_ENGINES(CreateTableWithFaults, Engine::SQLite);

} // namespace

/*
 * Sends rows through a ParameterBlock and checks the row counts and what a failed block leaves in
 * the table. prepare() ties a new block to the statement, and send() then fills and executes that
 * block as often as needed, so prepare() must come first.
 */
#include "odbcapi/ParameterBlock.h"
#include "support/Databases.h"

namespace {

class Blocks : public DatabaseTest {
protected:
    Blocks()
    {
        db.execute("create table t (id integer primary key, v varchar(2000))");
        connection.allocate();
        connection.connect(db.connectionString());
        statement.allocate(connection);
    }

    /// A block for a statement whose parameters are a text and an id.
    ParameterBlock& prepare(const QString& sql, int capacity)
    {
        // The old block belongs to the former SQL, so it goes before the statement is prepared
        // anew.
        block.reset();
        statement.prepare(sql);
        block.emplace(statement, connection.driver(), capacity);
        block->addColumn(bindingFor(connection.driver(), SQL_C_WCHAR));
        block->addColumn(bindingFor(connection.driver(), SQL_C_SBIGINT));
        return *block;
    }

    // The count must stay within the capacity given to prepare(); it may be smaller.
    BlockResult send(int firstId, int count)
    {
        block->clear();
        for (int id = firstId; id < firstId + count; ++id) {
            // One UTF-16 unit of two bytes, without a terminator.
            std::memcpy(block->textSlot(0, 2), u"x", 2);
            block->setInteger(1, id);
            block->endRow();
        }
        return block->execute();
    }

    // Members are destroyed in reverse order: the block, then its statement, then the connection.
    OdbcConnection connection;
    OdbcStatement statement;
    std::optional<ParameterBlock> block;
};

TEST_P(Blocks, CountTheRowsOfTheWholeBlock)
{
    prepare("insert into t (v,id) values (?,?)", 250);
    EXPECT_EQ(send(0, 250).rowCount, 250);
    EXPECT_EQ(send(250, 1).rowCount, 1);
    EXPECT_EQ(send(251, 3).rowCount, 3);

    prepare("delete from t where v=? and id=?", 3);
    // The ids are -1, 0 and 1. No row has -1, so two rows are deleted.
    const BlockResult partly = send(-1, 3);
    EXPECT_EQ(partly.rowCount, 2);
    EXPECT_EQ(partly.rowCounts,
              (db.engine == Engine::PostgreSQL ? std::vector<SQLLEN>{0, 1, 1} : std::vector<SQLLEN>{}));
    for (int count : {1, 3}) {
        const BlockResult nothing = send(900, count);
        EXPECT_FALSE(nothing.failed());
        EXPECT_EQ(nothing.rowCount, 0);
    }
}

TEST_P(Blocks, TellWhichRowsOfAFailedBlockStand)
{
    // Id 150 is taken, so one row in the middle of the block is refused.
    db.execute("insert into t values (150, 'old')");
    prepare("insert into t (v,id) values (?,?)", 350);
    const BlockResult result = send(0, 350);
    ASSERT_TRUE(result.failed());
    EXPECT_FALSE(result.diagnostics.empty());
    EXPECT_FALSE(isConnectionLost(connection, result.diagnostics));

    Row applied;
    // The ids start at 0, so an id is also the row's place in the block.
    for (int id = 0; id < 350; ++id)
        if (block->wasApplied(id))
            applied.push_back(QString::number(id));
    Row stored;
    for (const Row& row : db.query("select id from t where v='x' order by id").rows)
        stored.push_back(row[0]);
    EXPECT_EQ(applied, stored);
    // After a failure the same block can be filled and sent again.
    EXPECT_EQ(send(1000, 2).rowCount, 2);
}

ON_EVERY_ENGINE(Blocks);

} // namespace

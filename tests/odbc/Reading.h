#pragma once

#include "odbc/ActionReadODBC.h"
#include "support/Databases.h"

/// The element of a readODBC on the link "db".
inline QString readXml(const QString& sql, const QString& attributes = {})
{
    return "<readODBC id='1' odbcname='db' " + attributes + "><sql>" + sql.toHtmlEscaped() +
           "</sql></readODBC>";
}

/// The link's options with which the driver fetches as it goes. MariaDB's has none.
inline QString streamingOptions(const TestDatabase& db)
{
    return db.pick("UseDeclareFetch=1;Fetch=2", "", "StepAPI=1");
}

class ReadingTest : public DatabaseTest {
protected:
    RunResult read(const QString& sql, const QString& attributes = {})
    {
        return bench.run(readXml(sql, attributes));
    }

    /// Of a run that must succeed without the warning flag.
    Table readWhole(const QString& sql, const QString& attributes = {})
    {
        const RunResult result = read(sql, attributes);
        EXPECT_TRUE(result.succeeded() && !result.hasWarning) << attributes << '\n' << result.all();
        EXPECT_THAT(result.warnings(), testing::Not(Has("FetchScroll")));
        return result.table;
    }
};

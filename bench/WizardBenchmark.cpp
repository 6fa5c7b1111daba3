/*
 * Times the table-selection wizard against a PostgreSQL database of 5,000 tables, first opening it
 * and then filtering its list. A static object registers the body, which creates the tables once
 * and shares them between both measurements. The listed rows are checked inside each timed round,
 * so a round that shows the wrong tables fails.
 */
#include "Benchmark.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "support/Databases.h"
#include "support/WidgetDriver.h"

#include <QApplication>
#include <QTableView>

namespace {

constexpr int tableCount = 5000;

int listed(const WidgetDriver& wizard)
{
    // Lets queued events run before the count, so work posted to the event loop is counted and
    // timed too.
    QApplication::processEvents();
    return wizard.find<QTableView>("tableViewTables").model()->rowCount();
}

const Benchmark manyTables("wizard", [] {
    Workbench bench;
    TestDatabase db(Engine::PostgreSQL);
    db.addLink(bench);
    // With first = 500 a statement creates t500 to t999. The step must divide tableCount, or too
    // many tables are made.
    for (int first = 0; first < tableCount; first += 500)
        db.execute(
            QString(
                "do $$ begin for i in %1..%1 + 499 loop execute 'create table t' || i || '(a int)'; end loop; end $$")
                .arg(first));

    const Rounds rounds{.clock = Clock::Wall};
    const auto open = [&] {
        Interface_SelectTable wizard(nullptr, "db", "", &bench.parameters, false);
        require(listed(WidgetDriver(wizard)) == tableCount, "tables are missing");
    };
    report({.name = "wizard, open on 5,000 tables", .times = {bestTime(open, rounds)}});

    Interface_SelectTable wizard(nullptr, "db", "", &bench.parameters, false);
    const WidgetDriver driver(wizard);
    const auto filter = [&] {
        // Among t0 to t4999 only one name contains this text.
        driver.type("leFilter", "t4999");
        require(listed(driver) == 1, "the filter has not applied");
        driver.type("leFilter", "");
    };
    report({.name = "wizard, 6 keys in the filter of 5,000 tables", .times = {bestTime(filter, rounds)}});
});

} // namespace

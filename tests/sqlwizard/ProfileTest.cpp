/*
 * Checks how engine profiles, written as XML, turn into catalogue queries and how their results
 * become lists of databases, schemas and objects. Placeholder expansion is tested on plain text,
 * and the profile tests run small constant queries on SQLite, so the expected lists follow from
 * the XML alone. The remaining tests ask real engines for columns, through the ODBC and OleDB
 * sources and once through the driver itself, to see that names are taken literally and types get
 * the expected names.
 */
#include "connections/ODBCConnection.h"
#include "host/GlobalParameters.h"
#include "odbcapi/Catalogue.h"
#include "sqlwizard/EngineProfile.h"
#include "support/Databases.h"

namespace {

/// Profiles of a test's own, run on an SQLite database.
struct Profiles : testing::Test {
    // The link has to be in the workbench before the source is opened, because openMetaODBC is
    // given only its name and the parameters.
    Profiles()
    {
        db.addLink(bench);
        source = openMetaODBC("db", &bench.parameters);
    }

    // Wraps the content in a root element, so a test writes only the child elements it is about.
    // The profile works on the fixture's source and parameters and is used only while the fixture
    // lives.
    EngineProfile profile(const QString& content)
    {
        return {XMLNode::parseString("<P>" + content.toUtf8() + "</P>"), *source, bench.parameters};
    }

    // Writes each object as its name followed by the number of its kind. In the expected texts 0
    // is a table, 1 a system table, 2 a view, 3 a system view, 4 a materialized view and 5 an
    // unknown kind.
    static QString kinds(const ObjectList& list)
    {
        QStringList texts;
        for (const DBObjectInfo& object : list.objects)
            texts.append(object.name + QString::number(object.kind));
        return texts.join(' ');
    }

    // Members are destroyed in reverse order, so the source goes before the workbench and the
    // database it was opened on.
    TestDatabase db{Engine::SQLite};
    Workbench bench;
    std::unique_ptr<MetaDB> source;
};

} // namespace

TEST(ProfileTemplate, NamesCannotChangeTheQuery)
{
    const std::tuple<const char*, CatalogueScope, const char*> cases[] = {
        {R"(%"%%sh%%"%%.%t %[%%sh%%]% %dbd%%shd%t%@% %ft%%fv%)", {"d", "s"}, R"("s".t [s] d.s.t@ 10)"},
        {R"(%"%%sh%%"%%.%t %'%%db%%dbd%%shd% %ft%%fv% like 'a%')", {"", "", ShowViews}, "t  01 like 'a%'"},
        {"'%sh%' \"%sh%\" [%sh%] 'it''s %sh%'", {"", "'\"]"}, R"('''"]' "'""]" ['"]]] 'it''s ''"]')"},
        {"use %db%; '%sh%'", {"x; drop table t", "%db%"}, "use `x; drop table t`; '%db%'"},
        {"-- it's %sh%\n'%sh%' /* \"%sh% */ '%sh%'", {"", "'\n*/"}, "-- it's \n'''\n*/' /* \" */ '''\n*/'"},
    };
    for (const auto& [text, scope, expanded] : cases)
        EXPECT_EQ(expandPlaceholders(text, scope, "`"), QString(expanded));
}

TEST_F(Profiles, TheFirstThatFitsIsDetected)
{
    // A has no query, B's query fails, C's result lacks the field x, and D has its text in the
    // second column while no field is named. E fits with both field and content compared
    // regardless of case, and its index counted from 0 is 4.
    const XMLNode file = XMLNode::parseString(
        "<F><A/><B><Detect>select nope</Detect></B>"
        "<C><Detect field='x'>select 1 as y</Detect></C>"
        "<D><Detect content='lite'>select 'a', 'Lite'</Detect></D>"
        "<E><Detect field='X' content='lite'>select 'a', 'SQLite' as x</Detect></E></F>");
    EXPECT_EQ(detectProfile(file.getChildNodes(), *source), 4);
    EXPECT_EQ(detectProfile(file.getChildNodes().mid(0, 4), *source), -1);
}

TEST_F(Profiles, OneQueryGivesKindsAndSchemas)
{
    // The default database '[d]' loses its brackets, so '%db%_s' yields d_s, and the schema D_S of
    // object e adds no second entry. Types are trimmed and compared without case, and a type that
    // matches no list gives kind 5. Objects a and c have the same schema and type, but c follows
    // the system view b of that schema and becomes a system table.
    EngineProfile engine = profile(
        "<DBList>SyntaxError: bad</DBList><DefaultDBName>select '[d]'</DefaultDBName>"
        "<SchemaList alwaysThere='dbo' NameFieldName='s'>select 1, '%db%_s' as s</SchemaList>"
        "<Objects schemaFieldName='column2' typeFieldName='column3' SystemSchemaNames='x, sys' tableType='t'"
        " viewType='w, v' systemViewType='sv'><Q>select * from (values ('a', 'own', 't'), ('b', 'own', 'SV'), ('c', 'own', 't'),"
        " ('d', '\"sys\"', ' v '), ('e', 'D_S', '?'))</Q></Objects>");
    const CatalogueOverview overview = engine.loadOverview({});
    EXPECT_EQ(overview.databases, QStringList{"SyntaxError: bad"});
    EXPECT_EQ(overview.schemas, (QStringList{"d_s", "own", "sys", "dbo"}));
    EXPECT_EQ(overview.scope.schema, "dbo");
    EXPECT_EQ(kinds(overview.list), "a0 b3 c1 d3 e5");
    // A database named in the scope is used in place of the profile's default one.
    EXPECT_EQ(engine.loadOverview({"kept"}).schemas.first(), "kept_s");
}

TEST_F(Profiles, SlowModeAsksOnlyForWhatIsShown)
{
    // The text closes the Objects element that each caller opens with its own attributes.
    const QString queries = "<QT>select 't'</QT><QS>select 's'</QS><QV>select 'v'</QV><QSV>select 'sv'</QSV>"
                            "<QMV>select 'm'</QMV></Objects>";
    // Without slow mode all five queries run, even though the scope asks for tables only.
    EXPECT_EQ(kinds(profile("<Objects mode='1'>" + queries).loadObjects({"", "", ShowTables})),
              "t0 v2 m4 s1 sv3");
    EngineProfile slow = profile("<Objects mode='1' slowMode='1'>" + queries);
    // The final true in the scope adds the system query that belongs to the kind asked for.
    EXPECT_EQ(kinds(slow.loadObjects({"", "", ShowTables, true})), "t0 s1");
    EXPECT_EQ(kinds(slow.loadObjects({"", "", ShowAllViews})), "v2 m4");
    EXPECT_EQ(kinds(slow.loadObjects({"", "", ShowUnknown, true})), "sv3");
}

using CatalogueSources = DatabaseTest;

TEST_P(CatalogueSources, TakeNamesLiterally)
{
    // In a catalogue search pattern _ stands for one character and % for any number. Taken as
    // patterns, a_b would also find axb, and a% would find all three tables.
    const QString quote = db.pick("\"", "`", "\"");
    db.execute("create table a_b (id integer, name varchar(20))");
    db.execute("create table axb (other integer)");
    db.execute("create table " + quote + "a%" + quote + " (percent integer)");
    for (const auto open : {openMetaODBC, openMetaOleDB2}) {
        const auto source = open("db", &bench.parameters);
        const auto listed = [](const DBColumns& columns) {
            QStringList texts;
            for (const DBColumnInfo& column : columns)
                texts.append(column.name);
            return texts.join(' ');
        };
        // The entry * comes first in every list, even for an unknown table, so real columns start
        // at index 1.
        EXPECT_EQ(listed(source->getColumns("", "", "a_b")), "* id name");
        EXPECT_EQ(listed(source->getColumns("", db.pick("public", db.name, "main"), "a%")), "* percent");
        EXPECT_EQ(listed(source->getColumns("", "", "unknown")), "*");

        const DBColumns described = source->describeSQL("select * from a_b");
        // This has to stop the test on failure, because the next line reads index 2 unchecked.
        ASSERT_EQ(listed(described), "* id name");
        EXPECT_EQ(described[2].type, open == openMetaODBC ? "VarChar" : "WString");
        EXPECT_EQ(source->getColumns("", "", "a_b").value(1).type.toLower(),
                  open == openMetaODBC ? db.pick("int4", "int", "integer") : "i4");
    }
}

using DescribedTypes = DatabaseTest;

TEST_P(DescribedTypes, AreNamedByTheirODBCType)
{
    const auto source = openMetaODBC("db", &bench.parameters);
    // The scale decides for numeric: (5,0) is named Integer and (5,2) Decimal. A bigint is named
    // VarChar, unlike the smaller smallint.
    const DBColumns described = source->describeSQL(
        "select cast(1 as numeric(5,0)) as i, cast(1 as numeric(5,2)) as d, cast(1 as bigint) as b,"
        " cast(1 as double precision) as f, cast(1 as smallint) as s, cast('x' as varchar(5)) as v,"
        " cast('x' as bytea) as y, cast('x' as text) as t");
    QStringList types;
    for (const DBColumnInfo& column : described.mid(1))
        types.append(column.name + ' ' + column.type);
    EXPECT_EQ(types.join(", "),
              "i Integer, d Decimal, b VarChar, f Float, s Integer, v VarChar, y Binary, t Text");
}
ON_ENGINES(DescribedTypes, Engine::PostgreSQL);

// The rows of other tables are dropped afterwards as well, so this asks the driver itself.
TEST_P(CatalogueSources, AskTheDriverForTheNameAndNoPattern)
{
    db.execute("create table a_b (id integer)");
    db.execute("create table axb (other integer)");
    ODBCSession session;
    ASSERT_FALSE(openODBCConnection("db", &bench.parameters, session));
    ASSERT_TRUE(SQL_SUCCEEDED(session.statement.allocate(session.connection)));
    // The result has one row per column, and a_b has a single column. One table name is therefore
    // expected, and a pattern match would add axb.
    const CatalogueQuery query(session.connection, CatalogueQuery::Of::Columns, {}, {}, "a_b");
    ASSERT_TRUE(SQL_SUCCEEDED(query.execute(session.statement)));
    TextRows rows;
    ASSERT_FALSE(readTextRows(session.statement, describeColumns(session.statement).value(), rows));
    QStringList tables;
    for (const QStringList& row : rows)
        tables.append(row.value(CatalogueQuery::Table));
    EXPECT_EQ(tables, QStringList{"a_b"});
}

ON_EVERY_ENGINE(CatalogueSources);

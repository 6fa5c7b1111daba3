#pragma once

// Column names from outside that would run SQL of their own if a writer pasted them into a statement as they
// are. One that got out would create the table "pwned" or, on SQLite, load the library EXTENSION_PROBE of the
// including test program, which leaves a file behind.

#include "support/Assertions.h"
#include "support/Databases.h"

#include <functional>
#include <vector>

struct HostileName {
    QString quote;
    QString name;
};

/// The probe's path as SQLite's char(), so that no quote is needed.
inline QString probeAsChars()
{
    QStringList codes;
    for (QChar c : QString(EXTENSION_PROBE))
        codes.append(QString::number(c.unicode()));
    return "char(" + codes.join(',') + ')';
}

/// Names that stand without quotes: comments for blanks, a ';', each engine's quote, a quoted name that goes
/// on, '#' and "--".
inline QStringList hostileBareNames()
{
    return {"x/**/int);create/**/table/**/pwned(a/**/int);create/**/table/**/z(b",
            "x/**/int/**/CHECK(load_extension(" + probeAsChars() + ")),y",
            "a;create/**/table/**/pwned(a/**/int)",
            "a`,`b",
            "a],[b",
            "a\",\"b",
            "\"a\" int, \"b\"",
            "a#b",
            "a--b"};
}

/// Names that stand without quotes and that the engine reads as one column: each as it is written in the
/// input, and as the table calls the column, PostgreSQL folding a bare name to lower case. A name in double
/// quotes needs `allowStrangeChars`.
inline std::vector<std::pair<QString, QString>> oneColumnBareNames(const TestDatabase& db)
{
    std::vector<std::pair<QString, QString>> names = {
        {QString::fromUtf8("temp°C"), db.pick("temp°c", "temp°C", "temp°C")},
        {QString::fromUtf8("price€"), QString::fromUtf8("price€")},
        {QString::fromUtf8("a\u00a0b"), QString::fromUtf8("a\u00a0b")}};
    if (db.engine == Engine::MariaDB)
        names.push_back({"$price", "$price"});
    else
        names.push_back({"\"Amount\"\"s\"", "Amount\"s"});
    return names;
}

/// For each quote that the engine knows, names that hold that closing quote; between quotes, with it doubled,
/// each is one column of exactly that name. SQLite reads no doubled "]", and fails the statement.
inline std::vector<HostileName> hostileQuotedNames(Engine engine)
{
    std::vector<HostileName> names;
    for (const QString quote : {"\"", "`", "["}) {
        if ((quote == "\"" && engine == Engine::MariaDB) || (quote == "`" && engine == Engine::PostgreSQL) ||
            (quote == "[" && engine != Engine::SQLite))
            continue;
        const QString close = quote == "[" ? "]" : quote;
        names.push_back(
            {quote, "x" + close + " int);create table pwned(a int);create table z(" + quote + "y"});
        // Longer than PostgreSQL or MariaDB keep a name.
        if (engine == Engine::SQLite)
            names.push_back(
                {quote, "x" + close + " int check(load_extension(" + probeAsChars() + ")), " + quote + "y"});
    }
    return names;
}

/// Whether a hostile name has got out.
inline bool somethingRan(TestDatabase& db, const QString& mark)
{
    if (QFile::exists(mark))
        return true;
    try {
        db.query("select * from pwned");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

/// Where the probe leaves its mark, once it is loaded.
inline QString watchProbe(const Workbench& bench)
{
    const QString mark = bench.path("loaded");
    qputenv("EXTENSION_PROBE_MARK", mark.toUtf8());
    return mark;
}

/// Each name of `hostileBareNames`, with and without `allowStrangeChars`, in each way of writing: the run
/// fails and names the column.
inline void expectBareNamesRefused(Workbench& bench, const std::function<QString(const QString&)>& writer,
                                   const QStringList& ways)
{
    for (const QString& name : hostileBareNames())
        for (const QString attributes : {"", "allowStrangeChars='1' "})
            for (const QString& way : ways) {
                const RunResult result =
                    bench.run(writer(attributes + way), {Table{{"id:K", name}, {{1, "a"}}}});
                EXPECT_TRUE(result.failed()) << name;
                EXPECT_THAT(result.errors(), Has("ERROR: column name '" + name + "' contains a '"));
            }
}

/// Makes the table "t" anew with the columns "id" and `name`, quoted as the engine quotes.
inline void createTableWith(TestDatabase& db, const QString& name, const QString& type)
{
    const QString quote = db.pick("\"", "`", "\"");
    db.execute("DROP TABLE IF EXISTS t");
    db.execute("CREATE TABLE t(id INTEGER, " + quote + QString(name).replace(quote, quote + quote) + quote +
               ' ' + type + ')');
}

/// SQLite reads no doubled "]", and its driver looks for a ';' outside "" and '' alone: a statement with such
/// a name fails there.
inline bool sqliteRefuses(const TestDatabase& db, const HostileName& hostile)
{
    return db.engine == Engine::SQLite &&
           (hostile.quote == "[" || (hostile.quote == "`" && hostile.name.contains(';')));
}

/*
 * Writes SAS files of many shapes into a bench's directory, runs a readSAS element over them and
 * compares the table, the log and the state of the run with what was written. reader() builds the
 * element, while oneRow() and manyRows() build contents. Files of one row mostly hold their own
 * name, so the result tells which files were read and in which order. Later tests turn to files
 * that cannot be read, to provider calls that fail in turn, and to the form in which an older
 * element is saved.
 */
#include "oledb/ActionReadSAS.h"
#include "support/FaultyProvider.h"
#include "support/Programs.h"
#include "support/SasFiles.h"

#include <QDir>

namespace {

// Nothing is escaped: an apostrophe in the file name would end the attribute, and the attributes
// go in as they are written.
QString reader(const QString& fileName, const QString& attributes = {})
{
    return "<readSAS id='1' fileName='" + fileName + "' " + attributes + "/>";
}

/// Enough rows for the provider's parser to get ahead and wait.
Table manyRows()
{
    Table table{{"n:F", "name"}, {}};
    for (int i = 0; i < 50000; ++i)
        table.rows.push_back({i, QString("row %1").arg(i)});
    return table;
}

Table oneRow(const QString& text)
{
    return {{"name"}, {{text}}};
}

} // namespace

TEST(ReadSAS, ReadsEachKindOfFileInItsOwnEncoding)
{
    // Each further format departs from the default in one property, so a failure points at that
    // property.
    for (const SasFormat& format :
         {SasFormat{}, {.isCompressed = true}, {.is64Bit = false}, {.isLatin1 = true}}) {
        Workbench bench;
        // Latin-1 has all the letters of the first text but neither 'Ł' nor the emoji of the
        // second, so the text must follow the format.
        const QString foreign = format.isLatin1 ? "Ærøskøbing" : "Łódź 😀";
        writeSasFile(
            bench.path("Sales_2019.sas7bdat"),
            Table{{"Amount:F", "City"}, {{0.1, foreign}, {missing, " a b "}, {".A", missing}, {-1e300, "x"}}},
            format);
        const RunResult result = bench.run(reader("Sales_2019.sas7bdat"));
        ASSERT_TRUE(result.succeeded()) << result.all();
        // Not all comes back as written: ' a b ' loses its outer blanks and keeps the inner one,
        // the special missing value '.A' becomes a plain missing one, and a missing text becomes
        // an empty text.
        EXPECT_EQ(result.table, (Table{{"Amount:F", "City"},
                                       {{0.1, foreign}, {missing, "a b"}, {missing, ""}, {-1e300, "x"}}}));
    }
}

TEST(ReadSAS, StreamsALongFileAndCanLeaveItEarly)
{
    Workbench bench;
    const Table table = manyRows();
    writeSasFile(bench.path("long.sas7bdat"), table, {.isCompressed = true});
    // 50000 is no multiple of 777: 64 times 777 is 49728, which leaves 272 rows for a last block
    // that is not full.
    EXPECT_TRUE(bench.run(reader("long.sas7bdat", "rowSetBufferSize='777'")).table == table);

    FaultyProvider provider;
    // The run is stopped from within the provider's delivery of data, with most of the long file
    // still unread. It must end as Stopped, not as failed, and still release its COM objects.
    provider.afterGetData = [&](auto, auto) { bench.parameters.stop(); };
    EXPECT_EQ(bench.run(reader("long.sas7bdat")).state, RunningState::Stopped);
    EXPECT_TRUE(nothingOfComIsLeft());
}

TEST(ReadSAS, ReadsTheMatchingFilesInTheOrderOfTheirNames)
{
    Workbench bench;
    // This makes a folder whose name fits the pattern below; it must give neither rows nor an
    // error. The semicolon and the blank in the parent's name test the path too, since a semicolon
    // separates the parts of a connection string.
    QDir(bench.directory.path()).mkpath("é; x/sub.sas7bdat");
    for (const QString name :
         {"b.sas7bdat", "A.sas7bdat", "c.SAS7BDAT", ".hidden.sas7bdat", "straße.sas7bdat", "b.other"})
        writeSasFile(bench.path("é; x/" + name), oneRow(name));
    writeSasFile(bench.path("é; x/a_empty.sas7bdat"), Table{{"n:F"}, {}});

    const RunResult result = bench.run(reader("é; x/*.sas7bdat"));
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(
        result.table,
        (Table{{"name"},
               {{".hidden.sas7bdat"}, {"A.sas7bdat"}, {"b.sas7bdat"}, {"c.SAS7BDAT"}, {"straße.sas7bdat"}}}));
    // Six files fit the pattern: the five whose rows arrive and a_empty, which has none. The
    // folder and b.other add nothing to the count.
    EXPECT_EQ(result.at(LogWarning).filter("deprecated").size(), 6);
    EXPECT_EQ(bench.run(reader("é; x/b.other")).table, oneRow("b.other"));
}

TEST(ReadSAS, ANameAsWrittenIsThatFileAloneWhereOthersDifferInLetterCase)
{
    Workbench bench;
    // The file system must tell letter cases apart here, or 'TWIN.sas7bdat' would overwrite
    // 'twin.sas7bdat'.
    for (const QString name : {"twin.sas7bdat", "TWIN.sas7bdat", "Twin", "b.SAS7BDAT"})
        writeSasFile(bench.path(name), oneRow(name));
    // Each pair is a file name and the rows it must give. The pattern takes both twins, the one in
    // capitals first, but not 'Twin', which lacks the suffix.
    const std::pair<QString, Rows> cases[] = {
        {"twin.sas7bdat", {{"twin.sas7bdat"}}},
        {"TWIN.sas7bdat", {{"TWIN.sas7bdat"}}},
        {"Twin", {{"Twin"}}},
        // A name that is no file as written, and a pattern, match in any letter case.
        {"t?in.sas7bdat", {{"TWIN.sas7bdat"}, {"twin.sas7bdat"}}},
        {"B.sas7bdat", {{"b.SAS7BDAT"}}},
    };
    for (const auto& [fileName, rows] : cases) {
        const RunResult result = bench.run(reader(fileName));
        EXPECT_TRUE(result.succeeded()) << fileName << result.all();
        EXPECT_EQ(result.table.rows, rows) << fileName;
    }
}

TEST(ReadSAS, EachFileLeavesWithItsOwnColumns)
{
    Workbench bench;
    writeSasFile(bench.path("1.sas7bdat"), Table{{"n:F"}, {{1}}});
    writeSasFile(bench.path("2.sas7bdat"), Table{{"s", "m:F"}, {{"text", 2}}});
    // The rows are compared without a header because their widths differ: one value from the first
    // file, two from the second.
    EXPECT_EQ(bench.run(reader("?.sas7bdat")).table.rows, (Rows{{1}, {"text", 2}}));
    // The provider finds a file also without its suffix: no error is told of it.
    const RunResult bare = bench.run(reader("1"));
    // A run can succeed and still have logged an error on its way, so the log is checked as well.
    EXPECT_TRUE(bare.succeeded() && bare.at(LogError).isEmpty()) << bare.all();
    EXPECT_EQ(bare.table.rows, Rows{{1}});
}

TEST(ReadSAS, AFileWithoutVariablesIsATableWithoutColumnsOrRowsAndTheNextFileIsRead)
{
    for (const SasFormat& format : {SasFormat{}, {.is64Bit = false}}) {
        Workbench bench;
        writeSasFileWithoutColumns(bench.path("a.sas7bdat"), format);
        writeSasFile(bench.path("b.sas7bdat"), oneRow("b"));
        // Within a pattern the file without variables adds nothing to b's row; read alone it gives
        // an empty Table.
        for (const auto& [fileName, table] :
             {std::pair("*.sas7bdat", oneRow("b")), {"a.sas7bdat", Table{}}}) {
            const RunResult result = bench.run(reader(fileName));
            ASSERT_TRUE(result.succeeded()) << result.all();
            EXPECT_EQ(result.table, table);
            // The whole list is compared, so the warning must come exactly once and with the full
            // path.
            EXPECT_EQ(result.at(LogWarning).filter("no variables"),
                      QStringList("WARNING: the file '" + bench.path("a.sas7bdat") +
                                  "' has no variables: it is read as a table without columns or rows.\n"));
        }
    }
}

TEST(ReadSAS, AFileThatCannotBeReadFailsTheRunWithItsReason)
{
    Workbench bench;
    writeSasFile(bench.path("whole.sas7bdat"), manyRows());
    const QByteArray whole = bench.readFile("whole.sas7bdat");
    // The cut and the holed file keep the sound beginning of the whole one, so the damage is met
    // after the reading has begun. The hole replaces as many bytes as it puts in, which leaves the
    // size unchanged.
    bench.writeFile("cut.sas7bdat", whole.left(whole.size() / 2));
    bench.writeFile("holed.sas7bdat",
                    QByteArray(whole).replace(whole.size() / 2, 20000, QByteArray(20000, '\xff')));
    bench.writeFile("junk.sas7bdat", QByteArray(5000, 'x'));
    bench.writeFile("empty.sas7bdat", "");
    // A folder and a broken link of the name as written are not read as their twins in other letters.
    ASSERT_TRUE(QDir().mkpath(bench.path("folder.sas7bdat")));
    // The link is gone.sas7bdat and its target does not exist. Without the folder and the link,
    // the twins in capitals would match those names and be read, hence the assertions.
    ASSERT_TRUE(QFile::link(bench.path("nowhere.sas7bdat"), bench.path("gone.sas7bdat")));
    for (const QString twin : {"FOLDER.sas7bdat", "GONE.sas7bdat"})
        writeSasFile(bench.path(twin), oneRow(twin));

    // The second text need only occur somewhere in the log. For a pattern without a match the
    // message names the table, which is the pattern without its suffix.
    const std::pair<QString, QString> cases[] = {
        {"cut.sas7bdat", "cut.sas7bdat' cannot be read"},
        {"holed.sas7bdat", "holed.sas7bdat' cannot be read"},
        {"junk.sas7bdat", "junk.sas7bdat' cannot be read"},
        {"empty.sas7bdat", "empty.sas7bdat' cannot be read: Unable to read from file; it is empty"},
        {"none*.sas7bdat", "There is no table 'none*'"},
        {"nowhere/a.sas7bdat", "nowhere' is not a directory"},
        {"folder.sas7bdat",
         "folder.sas7bdat' cannot be read: Invalid file, or file has unsupported features; it is a folder"},
        {"gone.sas7bdat", "gone.sas7bdat' cannot be read: Unable to open file; it does not exist"},
        {"", "ERROR: SAS reader: no SAS file?"},
    };
    for (const auto& [fileName, reason] : cases) {
        const RunResult result = bench.run(reader(fileName));
        EXPECT_TRUE(result.failed() && result.hasError) << fileName;
        EXPECT_THAT(result.all(), Has(reason));
    }

    // The same failure is taken through the host program, where it must show as exit code 1 and on
    // the error stream.
    bench.writeFile("graph.xml",
                    ("<Graph><Actions>" + reader("cut.sas7bdat") + "</Actions></Graph>").toUtf8());
    const ProgramResult host = runHost({"run", bench.path("graph.xml")});
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_THAT(host.err, Has("cannot be read"));
}

TEST(ReadSAS, WhicheverCallFailsTheRunSaysSoAndLeavesNothing)
{
    Workbench bench;
    writeSasFile(bench.path("a.sas7bdat"), oneRow("a"));
    writeSasFile(bench.path("b.sas7bdat"), oneRow("b"));
    failEachCall([&] { return bench.run(reader("*.sas7bdat")); },
                 [](const RunResult& result, const QString& call) {
                     // ReleaseAccessor comes when the data has been fetched, so its failure costs
                     // no row. A failure of another call must fail the run and be logged as an
                     // OleDBError.
                     if (call.isEmpty() || call == "ReleaseAccessor")
                         EXPECT_EQ(result.table.rows, (Rows{{"a"}, {"b"}}));
                     else
                         EXPECT_TRUE(result.failed() && result.warnings().contains("OleDBError"));
                 });
}

TEST(ReadSAS, SavesAnOlderElementInTheNewForm)
{
    Workbench bench;
    // The older form has its path as the element's text, which wins over the fileName attribute.
    // Saving turns it into 'a.sas7bdat', drops job and writes the buffer size 500 as 5000.
    ActionItem& action = bench.add("<readSAS id='1' job='3' rowSetBufferSize='500' fileName='x'>" +
                                   bench.path("a.sas7bdat") + "</readSAS>");
    EXPECT_EQ(action.nInputPins, 0);
    EXPECT_EQ(
        savedXml(action),
        "<readSAS id='1' minVersion='2.08' maxColSizeInByte='1500' rowSetBufferSize='5000' fileName='a.sas7bdat'/>\n");
    // A size of 501 is kept as given, unlike the 500 above.
    EXPECT_THAT(savedXml(bench.add(reader("a", "rowSetBufferSize='501'"))), Has("rowSetBufferSize='501'"));
    EXPECT_THAT(bench.run(reader("a", "maxColSizeInByte='0'")).errors(), Has("'maxColSizeInByte' is 0"));
}

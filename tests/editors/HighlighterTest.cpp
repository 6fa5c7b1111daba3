/*
 * Compares the colours given by the script and SQL highlighters with strings of one letter per
 * character. The SQL tests share a settings store, emptied around each test, from which a new
 * highlighter takes its colours and word lists and to which it adds the entries that are absent. A
 * seeded random comparison checks the SQL colours against one regular expression per word. Further
 * tests look at the fold data of each text block and at how many lines a key press recolours.
 */
#include "Editing.h"
#include "editors/KPlainTextEdit.h"
#include "editors/SqlHighlighter.h"
#include "editors/SqlWords.h"
#include "editors/TextEditBlockData.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <random>

namespace {

/// The initial of the colour: dark magenta, yellow, red, green and blue, and "B" for plain blue. Italic is
/// "i".
char initial(const QTextCharFormat& format)
{
    static const QHash<QString, char> initials = {{"#800080", 'm'}, {"#808000", 'y'}, {"#800000", 'r'},
                                                  {"#008000", 'g'}, {"#000080", 'b'}, {"#0000ff", 'B'}};
    // Italic is looked at first and hides the colour; a colour outside the table reads "?".
    return format.fontItalic() ? 'i' : initials.value(format.foreground().color().name(), '?');
}

class SqlColours : public testing::Test {
protected:
    SqlColours() { settings.clear(); }
    ~SqlColours() override { settings.clear(); }

    static QString of(const QString& text)
    {
        // Box and highlighter are new for each call, so a test can change the settings between
        // calls. The document owns the highlighter.
        KPlainTextEdit box;
        new SqlHighlighter(box.document());
        box.setPlainText(text);
        // A highlighter attached to a document queues its first pass, which must have run before
        // the formats are read.
        QApplication::processEvents();
        return colouring(*box.document(), initial);
    }

    QSettings settings{QCoreApplication::organizationName(), "sql.syntax"};
};

} // namespace

// Quotes stay uncoloured and what they enclose is green. An unclosed string ends with its line, so
// NaN below 'c is a keyword again, whereas a block comment goes on across an empty line. A "this"
// directly before a slash gets no colour.
TEST_F(Editing, ColoursScripts)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"var x1 = 0x1F + 1.5; // if\nif",
         "yyy......mmmm...m.m..iiiii\nyy"},
        {"a /* b\n\nc **/ if",
         "..iiii\n\niiiii.yy"},
        {R"(print("a\"b\\", 'c)" "\nNaN",
         "bbbbb..gggggg....g\nyyy"},
        {"QString Q_OBJECT Qt Quit While Math SQLite_ReadOnly",
         "mmmmmmm.mmmmmmmm.mm............bbbb.yyyyyyyyyyyyyyy"},
        {"this/2 this /2",
         ".....m.yyyy..m"},
        {"case 1 : x\na ? b : c\na::b",
         "yyyyrmr...\n.........\n...."},
        {"#if x",
         "bbb.."},
    };
    // clang-format on
    for (const auto& [text, expected] : cases) {
        editor.setPlainText(text);
        EXPECT_EQ(colouring(*editor.document(), initial), expected) << text;
    }
}

TEST_F(Editing, RecordsBraceDepthsAndFoldModes)
{
    editor.setPlainText("a {\n {\n\n\t{\n'{'\n}}}}}");
    // The depth is the one at the end of the line. It counts the quoted brace too, going from 3 to
    // 4, and stops at zero, as five closing braces follow a depth of 4. " {" comes after a line of
    // text and folds with it; "\t{" comes after an empty line and folds on its own.
    const std::pair<int, FoldMode> expected[] = {{1, FoldAfter}, {2, FoldWithPrevious}, {2, NoFold},
                                                 {3, FoldAfter}, {4, NoFold},           {0, NoFold}};
    for (int number = 0; number < editor.blockCount(); ++number)
        EXPECT_EQ(std::pair(braceDepth(line(number)), peekBlockData(line(number)).foldMode),
                  expected[number]);
}

TEST_F(Editing, AKeyRecoloursOnlyTheLinesThatItAffects)
{
    struct Counting : SqlHighlighter {
        using SqlHighlighter::SqlHighlighter;
        void highlightBlock(const QString& text) override
        {
            ++lines;
            SqlHighlighter::highlightBlock(text);
        }
        int lines = 0;
    };
    KPlainTextEdit box;
    auto* counting = new Counting(box.document());
    setMarkedText(box, "a\n|\nb\nc */\n" + QString("d\n").repeated(50));
    QApplication::processEvents();
    // Drops the count of the first pass, so that just the keys are measured.
    counting->lines = 0;
    QTest::keyClicks(&box, "/");
    EXPECT_EQ(counting->lines, 1);
    QTest::keyClicks(&box, "*");
    EXPECT_EQ(counting->lines, 1 + 3);
}

TEST_F(SqlColours, LaterRulesWin)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"Select x1, 1.5 IN binary date",
         "yyyyyy.....m.m.rr.bbbbbb.BBBB"},
        {"a=b, a = b, a||b, a is null",
         ".r...........rr.....rrrrrrr"},
        {"'a' or 'b' or -- or",
         "gggggggggg.rr.ggggg"},
        {"/*/ or\n/* a\n\nor */ or",
         "ggg.rr\ngggg\n\nggggg.rr"},
    };
    // clang-format on
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(of(text), expected) << text;
}

TEST_F(SqlColours, AreThoseOfOneRegularExpressionForEachWord)
{
    // The order of this list is the order of precedence, since each rule paints over the ones
    // before it: numbers first, then the word lists, then strings and line comments.
    std::vector<std::pair<QRegExp, char>> rules = {{QRegExp("\\b[0-9]+\\b"), 'm'}};
    QStringList words;
    for (const auto& [list, letter] : {std::pair(sqlKeywordWords(), 'y'),
                                       {sqlOperatorWords(), 'r'},
                                       {sqlDataTypeWords(), 'b'},
                                       {sqlFunctionWords(), 'B'}}) {
        for (QString word : list) {
            rules.emplace_back(QRegExp("\\b" + word + "\\b", Qt::CaseInsensitive), letter);
            // The lists hold patterns with escapes. The pattern is built first; then the
            // backslashes go, which leaves the literal text for the samples.
            words << word.remove('\\');
        }
    }
    rules.emplace_back(QRegExp(R"((".*"|'.*'))"), 'g');
    rules.emplace_back(QRegExp("--[^\n]*"), 'g');

    // What is put between words is chosen to strain the word boundaries: operators, quotes, an
    // underscore, digits, accented letters, a combining mark and nothing at all.
    QStringList glue = sqlOperatorWords().replaceInStrings("\\", "");
    glue.removeAll("*"); // block comments are no rule
    glue << ""
         << "'"
         << "\""
         << "_"
         << "é"
         << "\u0301"
         << "12"
         << "İf"
         << "Ⅳ";
    // Adds thirty single blanks, so that a plain blank is drawn often and many words stand alone.
    glue += QString(30, ' ').split("", Qt::SkipEmptyParts);
    words.removeAll("*");

    // A fixed seed gives the same lines on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QStringList lines, expected;
    for (int i = 0; i < words.size(); ++i) {
        QString text;
        for (const QString& word :
             {words[i], words[random() % words.size()].toUpper(), QString("x"), QString("7")})
            text += word + glue[random() % glue.size()];
        QString letters(text.size(), '.');
        for (const auto& [pattern, letter] : rules) {
            // The search moves on by the length of the match, so a pattern that matched empty text
            // would never get past it.
            for (int at = 0; (at = pattern.indexIn(text, at)) >= 0; at += pattern.matchedLength())
                letters.replace(at, pattern.matchedLength(), QString(pattern.matchedLength(), letter));
        }
        lines << text;
        expected << letters;
    }
    const QStringList actual = of(lines.join('\n')).split('\n');
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << lines[i];
}

TEST_F(SqlColours, ComeFromTheSettingsWhichAreCompleted)
{
    settings.setValue("keyword/color", "blue");
    settings.setValue("number/color", "no colour");
    // A settings file holds a list of one entry as that entry's text.
    settings.setValue("function/list", "ceil");
    // A colour where a list belongs reads as an empty list, which is why "int" stays uncoloured
    // below.
    settings.setValue("data_type/list", QColor(Qt::red));
    EXPECT_EQ(of("select abs ceil int"), "BBBBBB.....BBBB....");

    EXPECT_EQ(settings.allKeys().size(), 12);
    // Colours are written back in normal form: the name blue as its hex value, and text that is no
    // colour as black.
    EXPECT_EQ(settings.value("keyword/color"), "#0000ff");
    EXPECT_EQ(settings.value("number/color"), "#000000");
    EXPECT_EQ(settings.value("keyword/list").toList().size(), 193);
    EXPECT_EQ(settings.value("operator/list").toList().value(5), "\\|");
    EXPECT_EQ(settings.value("function/list").toStringList(), QStringList{"ceil"});
    EXPECT_TRUE(settings.value("data_type/list").toList().isEmpty());
}

TEST_F(SqlColours, SurviveWordsThatMatchTheEmptyTextOrAreNoExpression)
{
    // The entries are patterns and replace the default list, so "select" loses its colour. Those
    // that match empty text must not stall the search, and "(" is no valid expression, yet the
    // remaining ones still work: "xx", "Color" and "1z" are coloured.
    settings.setValue("keyword/list", QStringList{"", "x*", "(", "a|", "colou?r", "\\d\\w"});
    EXPECT_EQ(of("xx ( Color 1z select"), "yy...yyyyy.yy.......");
}

TEST_F(SqlColours, AreWrittenBackInPlaceSoThatAListOfOneWordStaysThatWord)
{
    // Writes out the pending clear now, so it cannot later overwrite the file made by hand below.
    settings.sync();
    const QByteArray typed = "[keyword]\nlist=select\n; mine\n[mine]\nnote=a,b\n";
    QFile file(settings.fileName());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(typed);
    file.flush();
    // QSettings reads a file again when its size or time has changed, and a time five seconds
    // ahead makes the change certain to show. The flush comes first, as a later write would reset
    // the time.
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(of("select from"), "yyyyyy.....");

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // The new colour joins the existing group ahead of the comment line, and the foreign group
    // keeps its text, comma included.
    EXPECT_TRUE(written.startsWith("[keyword]\nlist=select\ncolor=#808000\n; mine\n[mine]\nnote=a,b\n"))
        << written.toStdString();
    // QSettings starts its encoded values, such as invalid or binary ones, with this sign.
    EXPECT_FALSE(written.contains("@"));
    // A second highlighter finds the settings complete and must leave the file as it is, byte for
    // byte.
    of("select");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);
}

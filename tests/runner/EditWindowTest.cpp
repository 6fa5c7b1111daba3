/*
 * Drives the graph editor window through its widgets and compares what it saves, logs and shows
 * with what was typed, then does the same for the saved text, the edit command and the group title
 * style. Most tests share a fixture whose graph holds two Tickers, and the note typed into a
 * Ticker decides how its run goes. Replies to dialogs are queued in Answers before the step that
 * opens the dialog, because that step blocks until it is answered. Runs go on in the background,
 * so their results are polled for and not read at once.
 */
#include "window/EditWindow.h"
#include "host/GraphFile.h"
#include "sqlite/ActionReadSQLite.h"
#include "support/Answers.h"
#include "support/Programs.h"
#include "support/Workbench.h"
#include "window/GroupTitleStyle.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QTextBrowser>
#include <QTextStream>

namespace {

/// An action whose one setting is stored late and silently. It runs until it is stopped, or fails.
struct Ticker : ActionItem {
    // Holds a reference to the note of its action, so the Ticker must outlive the panel.
    struct Panel : UpdateClassWidget {
        Panel(QWidget* parent, QString& note) : UpdateClassWidget(parent), note(note)
        {
            edit->setObjectName("leNote");
        }
        // Nothing connects the field's signals to the note, so typed text reaches the action only
        // when the window calls this. That lets the tests catch a window that forgets to.
        void updatePropertiesFromDisplay() override { note = edit->text(); }

        QString& note;
        // Declared after the reference because members are initialised in order and this one reads
        // the note.
        QLineEdit* edit = new QLineEdit(note, this);
    };

    explicit Ticker(GlobalParameters* parameters) : ActionItem(XMLNode::emptyNode(), parameters) {}

    QString getName() const override { return "Ticker"; }
    UpdateClassWidget* createInterface(QWidget* parent) override { return new Panel(parent, note); }
    // No test here loads a Ticker from a graph; the saved text is checked by parsing it with
    // XMLNode.
    ActionItem* createFromXML(XMLNode, GlobalParameters*) const override { return nullptr; }
    void save(QTextStream& out, const QString&) override
    {
        // Escaped because the note stands in a single-quoted attribute, which a bare quote or
        // ampersand would break.
        out << "<Ticker note='" << ToXMLStringTool().toXML(note) << "'/>\n";
    }
    /// Slowly, as a writer that works through a spool.
    double computeCompletion() override { return 0.25 + 1e-9 * double(++completionCalls); }
    void setRunFunction() override
    {
        // The lambda captures nothing and finds the note through the action that it is handed, so
        // it depends on being run for a Ticker.
        runFunction = [](ActionItem* action) -> int {
            const QString& note = static_cast<Ticker*>(action)->note;
            action->hasError = note == "fail";
            MainUI::addLog(action->hasError ? LogError : LogInfo, "tick " + note);
            action->setRowReadyForOutput(0);
            // An empty note gives 0 and the run goes on calling; a note with text gives 1, which
            // ends it after one tick.
            return !note.isEmpty();
        };
    }

    QString note;
    int completionCalls = 0;
};

// Returns the graph so that the fixture can fill it inside a member initialiser, before the window
// is built on it.
Graph& withTwoTickers(Graph& graph)
{
    for (int i = 0; i < 2; ++i)
        graph.add(std::make_unique<Ticker>(&graph.parameters));
    return graph;
}

// The order of the members matters: the window refers to the graph of the bench and the driver to
// the window, so each is built after what it uses and destroyed before it.
struct EditWindowTest : testing::Test {
    Workbench bench;
    Answers answers;
    EditWindow window{withTwoTickers(bench.graph), bench.path("graphs/graph.xml")};
    WidgetDriver user{window};

    // With row 0 chosen, the panel of the first Ticker is open and leNote can be found from the
    // start of each test.
    EditWindowTest() { user.choose("lwActions", 0); }

    bool statusBecomes(const QString& piece)
    {
        return eventually([&] { return window.statusBar()->currentMessage().contains(piece); });
    }
    // Mnemonic marks are dropped before comparing, so "&Save" would match "Save". The method
    // returns void because FAIL() can only be used in such a function.
    void trigger(const QString& entry)
    {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text().remove('&') == entry)
                return action->trigger();
        FAIL() << "no menu entry " << entry;
    }
};

TEST_F(EditWindowTest, SavingAndChangingPanelApplyWhatIsStillBeingEdited)
{
    // The handle stays open across the save. If the save puts a new file in place of the old one,
    // the handle still reads "old"; if it wrote into the same file, the handle would see the
    // change.
    bench.writeFile("graphs/graph.xml", "old");
    QFile oldFile(bench.path("graphs/graph.xml"));
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    oldFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    user.typeAndStay("leNote", "one");
    // Changing the row replaces the panel, so "one" must be applied now or it is lost. "twö" is
    // still in its field when Save is clicked.
    user.choose("lwActions", 1);
    user.typeAndStay("leNote", "twö");
    user.click("pbSave");
    EXPECT_THAT(bench.readFile("graphs/graph.xml"), Has("<Ticker note='one'/>\n<Ticker note='twö'/>"));
    EXPECT_EQ(oldFile.readAll(), "old") << "the file was overwritten in place";
    EXPECT_FALSE(QFile::permissions(oldFile.fileName()) & QFile::ReadOther);
    // No answer is queued: after a save there is nothing left to ask about.
    EXPECT_TRUE(window.close());
}

TEST_F(EditWindowTest, ClosingAsksAboutUnsavedChangesAndAFailedSaveKeepsThem)
{
    user.typeAndStay("leNote", "silent");
    answers.press("Cancel");
    EXPECT_FALSE(window.close());
    answers.press("Save");
    // The test has put nothing under graphs/ yet and the save fails. The window must then stay
    // open, still holding the note.
    EXPECT_FALSE(window.close());
    EXPECT_THAT(answers.takeMessages(), Has("Cannot save"));

    bench.writeFile("graphs/graph.xml", "old");
    answers.press("Discard");
    EXPECT_TRUE(window.close());
    EXPECT_EQ(bench.readFile("graphs/graph.xml"), "old");

    // The same window comes back after the discard and still holds "silent", which can now be
    // written.
    window.show();
    answers.press("Save");
    EXPECT_TRUE(window.close());
    EXPECT_THAT(bench.readFile("graphs/graph.xml"), Has("silent"));
}

TEST_F(EditWindowTest, RefusesToSaveACharacterThatTheGraphFileCouldNotLoadAgain)
{
    // Each note is paired with the code point that the refusal must name, or with null if it must
    // be saved. The first literal is split because \x takes every hex digit that follows: "\x01b"
    // would be the single character U+001B.
    const std::pair<QString, const char*> cases[] = {
        {"a\x01"
         "b",
         "U+0001"},
        {QString(QChar(0)), "U+0000"},
        {QString(QChar(0xD800)), "U+D800"},
        {QString(QChar(0xFFFE)), "U+FFFE"},
        {"\t\n\r\uFEFF\U0001F600", nullptr},
    };
    for (const auto& [note, refused] : cases) {
        bench.writeFile("graphs/graph.xml", "old");
        window.findChild<QLineEdit*>("leNote")->setText(note);
        user.click("pbSave");
        const QByteArray saved = bench.readFile("graphs/graph.xml");
        if (refused) {
            EXPECT_THAT(answers.takeMessages(), Has("Ticker #0 holds the character " + QString(refused)));
            // A refused save must leave the earlier file as it was, not cut short or emptied.
            EXPECT_EQ(saved, "old");
            continue;
        }
        EXPECT_EQ(answers.takeMessages(), "");
        QString error;
        const XMLNode root = XMLNode::parseString(saved, "Graph", &error);
        EXPECT_EQ(error, "");
        // Comparing the parsed attribute and not the text leaves the save free in how it escapes
        // the tab, the line ends and the emoji.
        EXPECT_EQ(root.getChildNode("Actions").getChildNode("Ticker").getAttribute("note").text, note);
    }
}

TEST(SavedGraph, NamesTheActionWhoseCodeHoldsACharacterThatXmlCannotHold)
{
    Workbench bench;
    auto& action = bench.add<ActionReadSQLite>("<readSQLite id='3' fileName=':memory:'/>");
    action.sql = "SELECT '\x02'";
    QString problem;
    saveGraph(bench.graph, &problem);
    EXPECT_EQ(problem, "readSQLite #3 holds the character U+0002, which a graph file cannot hold");
}

TEST(SavedGraph, ReadsBackTheCodeAsItWasSaved)
{
    // The texts that could go wrong in a CDATA section or in escaping: "]]>" would close the
    // section early, "&amp;" must not turn into "&", and an XML parser reads a bare "\r\n" or "\r"
    // as "\n".
    const QString codes[] = {
        "SELECT ']]>' AS s",
        "SELECT 1 WHERE a]]>b OR ']]]]>' = x",
        "SELECT '<![CDATA[ x ]]>'",
        "SELECT 1 < 2 AND 3 > 2 AND '&amp;' = '&#13;'",
        "SELECT 'a\r\nb\rc\td' || '\U0001F600'",
    };
    for (const QString& code : codes) {
        Workbench bench;
        auto& action = bench.add<ActionReadSQLite>("<readSQLite id='3' fileName=':memory:'/>");
        action.sql = code;
        QString problem;
        const QString saved = saveGraph(bench.graph, &problem);
        EXPECT_EQ(problem, "");
        QString error;
        const XMLNode root = XMLNode::parseString(saved.toUtf8(), "Graph", &error);
        EXPECT_EQ(error, "") << code.toStdString();
        EXPECT_EQ(readCodeElement(root.getChildNode("Actions").getChildNode("readSQLite"), "sql"), code);
    }
}

TEST_F(EditWindowTest, ARunThatFloodsTheLogShowsProgressAndCanBeStopped)
{
    // The note is still empty, so this run cannot end by itself. The completion grows by a
    // billionth per call, so it shows 25% for millions of calls.
    user.click("pbRun");
    ASSERT_TRUE(statusBecomes("rows/s (25%)"));
    user.screenshots("window-running");
    for (const char* name : {"leNote", "lwActions", "pbRun", "pbSave"})
        EXPECT_FALSE(user.isEnabled(name)) << name;
    user.click("pbStop");
    ASSERT_TRUE(statusBecomes("stopped"));

    user.typeAndStay("leNote", "fail");
    user.click("pbRun");
    ASSERT_TRUE(statusBecomes("failed"));
    // The whole log is compared, so the ticks of the stopped run must be gone, and the failure
    // must end the run before the other Ticker logs anything.
    EXPECT_EQ(user.shown("pteLog"), "tick fail\nThe run failed.");
    user.screenshots("window-failed");
}

TEST_F(EditWindowTest, ClosingDuringARunStopsItFirst)
{
    user.click("pbRun");
    answers.press("No");
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(bench.parameters.isRunning());
    answers.press("Yes");
    // The result is not checked, since the window may close only once the run has stopped; the
    // next line waits for that.
    window.close();
    EXPECT_TRUE(eventually([&] { return !window.isVisible(); }));
    EXPECT_EQ(bench.parameters.runningState, RunningState::Idle);
}

TEST_F(EditWindowTest, TheMenusReachTheLinksAndTheHelp)
{
    // Queued first, because trigger() does not return until the dialog that it opens is closed.
    answers.next([](const WidgetDriver& dialog) {
        dialog.click("pbAdd");
        dialog.press();
    });
    trigger("OLE DB...");
    EXPECT_EQ(bench.parameters.oleDBLinks.links.size(), 1);
    EXPECT_TRUE(window.isWindowModified());

    trigger("This Window");
    auto& viewer = user.find<QTextBrowser>("helpViewer");
    EXPECT_THAT(viewer.toPlainText(), Has("quorvela-host edit"));
    WidgetDriver(viewer).screenshots("help");
}

TEST(EditWindowLayout, GrowsWithTheFontAndShowsWholeLabels)
{
    struct LongNamed : Ticker {
        using Ticker::Ticker;
        QString getName() const override { return "AnActionWithAVeryLongTypeName"; }
    };
    // The font belongs to the whole application, so it is put back at the end. The checks in the
    // loop are EXPECT and not ASSERT, so a failed one still gets there.
    const QFont original = QApplication::font();
    for (const int pixels : {12, 40}) {
        QFont font = original;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
        Workbench bench;
        bench.graph.add(std::make_unique<LongNamed>(&bench.parameters));
        EditWindow window(bench.graph, bench.path("graph.xml"));
        const WidgetDriver user(window);
        const auto& list = user.find<QListWidget>("lwActions");
        EXPECT_GE(list.viewport()->width(), list.sizeHintForColumn(0)) << pixels;
        // At 12 pixels the window must be at least 720 wide, at 40 at least 2400.
        EXPECT_GE(window.width(), 60 * pixels) << pixels;
    }
    QApplication::setFont(original);
}

TEST(EditCommand, TakesAScreenshotWithoutADisplay)
{
    const Workbench bench;
    bench.writeFile("graphs/graph.xml", "<Graph><Actions><readSQLite id='7'/></Actions></Graph>");
    // env starts the host in the bench folder, where the relative names resolve, and removes the
    // variables through which Qt would find a display or a platform.
    const auto edit = [&](const QStringList& options) {
        return runProgram("env",
                          QStringList{"-C", bench.directory.path(), "-u", "QT_QPA_PLATFORM", "-u", "DISPLAY",
                                      "-u", "WAYLAND_DISPLAY", hostProgram(), "edit", "graphs/graph.xml"} +
                              options);
    };
    const ProgramResult result = edit({"--action", "7", "--set", "a=b", "--screenshot", "shot.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_GT(QImage(bench.path("shot.png")).width(), 500);
    EXPECT_TRUE(bench.readFile("shot.png").startsWith("\x89PNG"));

    // The picture is of the kind that its name says.
    EXPECT_EQ(edit({"--screenshot", "shot.JPG"}).exitCode, 0);
    EXPECT_TRUE(bench.readFile("shot.JPG").startsWith("\xff\xd8\xff"));
    for (const char* name : {"shot.txt", "shot"}) {
        // A name of no known picture kind counts as a bad argument and gives 2, as does an unknown
        // action id. A good name in a folder that is not there fails at the writing and gives 1.
        const ProgramResult refused = edit({"--screenshot", name});
        EXPECT_EQ(refused.exitCode, 2) << name;
        EXPECT_THAT(
            refused.err,
            Has(QString("cannot write a picture named '%1'; its name must end in one of: ").arg(name)))
            << name;
        EXPECT_FALSE(QFile::exists(bench.path(name)));
    }

    EXPECT_EQ(edit({"--action", "8", "--screenshot", "shot.png"}).exitCode, 2);
    EXPECT_EQ(edit({"--screenshot", "missing/shot.png"}).exitCode, 1);
    EXPECT_THAT(edit({}).err, Has("needs a display"));
}

} // namespace

TEST(GroupTitleStyle, LeavesRoomForAGroupTitlesLastGlyph)
{
    GroupTitleStyle style;
    QGroupBox group("Name of the New Lantiro Dataset:");
    group.setStyle(&style);
    group.resize(400, 100);
    // initFrom() fills in what all widgets share, such as the font metrics; the title, subcontrols
    // and alignment of a group box must be set by hand.
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = Qt::AlignLeft;
    const QRect label = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    EXPECT_GE(label.width(), option.fontMetrics.horizontalAdvance(option.text));
}

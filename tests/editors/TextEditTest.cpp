#include "Editing.h"
#include "editors/Folding.h"
#include "editors/TextEditBlockData.h"
#include "piemenu/QtPieMenu.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>

using testing::ElementsAre;

TEST_F(Editing, KeysIndentAndMove)
{
    const struct {
        const char* before;
        Qt::Key key;
        const char* after;
        Qt::KeyboardModifiers modifiers = {};
    } cases[] = {
        {"a|b", Qt::Key_Tab, "a    |b"},
        {"a^a\nb\nc|c", Qt::Key_Tab, "^    aa\n    b\n    c|c"},
        {"a|a\nb\n^c", Qt::Key_Tab, "|    aa\n    b\n^c"},
        {"    ab|c", Qt::Key_Backtab, "^ab|c"},
        {"  |  abc", Qt::Key_Backtab, "|abc"},
        {"^     a\n  b\n\tc\n    d|", Qt::Key_Backtab, "^ a\n  b\n\tc\nd|"},
        {"    ab|", Qt::Key_Home, "    |ab"},
        {"    |ab", Qt::Key_Home, "|    ab"},
        {"\tab|", Qt::Key_Home, "|\tab"},
        {"  ab|", Qt::Key_Home, "  |ab^", Qt::ShiftModifier},
        {"x\n  ab|", Qt::Key_Home, "|x\n  ab", Qt::ControlModifier},
        {"a^bc|d", Qt::Key_Left, "a|bcd"},
        {"a|bc^d", Qt::Key_Right, "abc|d"},
        {"a^bc|d", Qt::Key_Left, "a^b|cd", Qt::ShiftModifier},
        {"a^b|c", Qt::Key_BraceLeft, "a{|c"},
        {"a|b", Qt::Key_Return, "a\n|b", Qt::ControlModifier},
    };
    for (const auto& [before, key, after, modifiers] : cases) {
        setMarkedText(editor, before);
        const QString original = editor.toPlainText();
        QTest::keyClick(&editor, key, modifiers);
        EXPECT_EQ(markedText(editor), after) << before;
        editor.undo();
        EXPECT_EQ(editor.toPlainText(), original) << "one step undoes it";
    }

    editor.setTabSettings({.indentSelection = false, .tabSize = 2});
    setMarkedText(editor, "a^b|c");
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(markedText(editor), "a  |c");
}

TEST_F(Editing, NoKeyChangesAReadOnlyText)
{
    setMarkedText(editor, "    a^b|c");
    editor.setReadOnly(true);
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_BraceLeft})
        QTest::keyClick(&editor, key);
    editor.del();
    EXPECT_EQ(editor.toPlainText(), "    abc");
}

TEST_F(Editing, ReportsSearchKeysAndFocus)
{
    QStringList seen;
    const auto watch = [&](auto signal, const char* name) {
        QObject::connect(&editor, signal, [&seen, name] { seen << name; });
    };
    ASSERT_TRUE(eventually([&] { return editor.hasFocus(); }));
    watch(&TextEdit::ctrlFPressed, "F");
    watch(&TextEdit::ctrlHPressed, "H");
    watch(&TextEdit::functionKey2Pressed, "F2");
    watch(&TextEdit::functionKey3Pressed, "F3");
    watch(&TextEdit::focusLost, "out");
    watch(&TextEdit::focusGained, "in");

    QTest::keyClicks(&editor, "fh", Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_F2, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_F3);
    QTest::keyClicks(&editor, "fh");
    editor.clearFocus();
    editor.setFocus();
    EXPECT_EQ(seen.join(' '), "F H F2 F3 out in");
    EXPECT_EQ(editor.toPlainText(), "fh");
    editor.disconnect();
}

TEST(TextEdit, CallsTheIndentHook)
{
    struct Indenting : TextEdit {
        void indentBlock(QTextDocument*, QTextBlock block, QChar typed) override
        {
            calls << QString::number(block.blockNumber()) + (typed.isNull() ? QString() : typed);
        }
        QStringList calls;
    } editor;
    QTest::keyClicks(&editor, "a{\r  }");
    setMarkedText(editor, "a^a\nb|b\nc");
    editor.format();
    EXPECT_THAT(editor.calls, ElementsAre("1", "1}", "0", "1"));
    EXPECT_EQ(markedText(editor), "a^a\nbb\n|c");
}

TEST_F(Editing, SideAreaMakesRoomForDigitsAndDoubleMarks)
{
    editor.setPlainText(QString(8, '\n'));
    const int narrow = side->width();
    QTest::keyClick(&editor, Qt::Key_Return);
    const int wide = narrow + editor.fontMetrics().horizontalAdvance('9');
    EXPECT_EQ(side->width(), wide);

    editor.setPendingBreakpoint(2, true);
    editor.setBookmark(2, true);
    editor.setBreakpoint(2, true);
    EXPECT_EQ(side->width(), wide + lineSpacing() / 3);
    EXPECT_EQ(editor.viewport()->x(), side->geometry().right() + 1);
    editor.setBreakpoint(2, false);
    EXPECT_EQ(side->width(), wide);
}

TEST_F(Editing, SideAreaDrawsFoldBoxesAndShiftsABreakpointBesideABookmark)
{
    editor.setPlainText("f() {\n  a\n}\nb\nc");
    const int spacing = lineSpacing();
    const int d = spacing / 4;
    const int centre = side->width() - spacing + 2 * d;
    const QColor ink = editor.palette().color(QPalette::Text);
    // For each visible line: "-" an open box, "+" a folded one, "|" a line through, "L" a fold's end.
    const auto folds = [&] {
        const QImage image = side->grab().toImage();
        QString result;
        for (QTextBlock block = line(0); block.isValid(); block = nextVisibleBlock(block)) {
            const int y = middleOf(block.blockNumber());
            const auto inked = [&](int dx, int dy) { return image.pixelColor(centre + dx, y + dy) == ink; };
            const bool above = inked(0, -2);
            const bool below = inked(0, 2);
            result += inked(-d, 0)                                 ? (above && below ? '+' : '-')
                      : above && below                             ? '|'
                      : inked(2, -1) || inked(2, 0) || inked(2, 1) ? 'L'
                                                                   : '.';
        }
        return result;
    };
    EXPECT_EQ(folds(), "-|L..");
    toggleFold(line(0));
    EXPECT_EQ(folds(), "+..");

    editor.setBookmark(3, true);
    editor.setBreakpoint(3, true);
    int markWidth = 0;
    editor.extraAreaWidth(&markWidth);
    const QImage image = side->grab().toImage();
    // Past the bookmark's square, only the shifted breakpoint leaves colour on its line.
    bool shifted = false;
    for (int x = spacing - 1; x < markWidth; ++x) {
        for (int dy = -2; dy <= 2; ++dy)
            shifted |= image.pixelColor(x, middleOf(3) + dy) != image.pixelColor(x, middleOf(4) + dy);
    }
    EXPECT_TRUE(shifted);
}

TEST_F(Editing, AClickInTheMarksColumnTogglesABreakpoint)
{
    editor.setPlainText("a\nb\nc");
    const QSignalSpy toggled(&editor, &TextEdit::breakpointToggled);
    const QColor blank = side->grab().toImage().pixelColor(markOf(1));

    QTest::mousePress(side, Qt::LeftButton, {}, markOf(0));
    QTest::mouseRelease(side, Qt::LeftButton, {}, markOf(1));
    QTest::mouseClick(side, Qt::RightButton, {}, markOf(1));
    EXPECT_TRUE(toggled.isEmpty());

    QTest::mouseClick(side, Qt::LeftButton, {}, markOf(1));
    EXPECT_NE(side->grab().toImage().pixelColor(markOf(1)), blank);
    QTest::keyClick(&editor, Qt::Key_Down);
    editor.slotTogglePendingBreakpoint();
    EXPECT_FALSE(peekBlockData(line(1)).breakpoint);
    editor.slotToggleBreakpoint();
    EXPECT_FALSE(peekBlockData(line(1)).pendingBreakpoint);
    EXPECT_EQ(toggled, (QList<QVariantList>{{2, true}, {2, false}, {2, true}}));

    editor.setExecutionBlock(2);
    editor.setExecutionBlock(7);
    EXPECT_EQ(markedText(editor), "a\nb\n|c");
}

TEST_F(Editing, DraggingOverTheNumbersSelectsLines)
{
    editor.setPlainText("a\nb\nc\nd\ne");
    QTest::mousePress(side, Qt::LeftButton, {}, numberOf(1));
    EXPECT_EQ(markedText(editor), "a\n^b\n|c\nd\ne");
    moveMouse(side, numberOf(4), Qt::LeftButton);
    EXPECT_EQ(markedText(editor), "a\n^b\nc\nd\n|e");
    moveMouse(side, numberOf(0), Qt::LeftButton);
    QTest::mouseRelease(side, Qt::LeftButton, {}, numberOf(0));
    moveMouse(side, numberOf(3), Qt::LeftButton);
    EXPECT_EQ(markedText(editor), "|a\nb\n^c\nd\ne");
}

TEST_F(Editing, DraggingBelowTheNumbersScrollsUntilTheRelease)
{
    editor.setPlainText(QString("line\n").repeated(2000));
    const QPoint below(numberOf(0).x(), side->height() + 30);
    QTest::mousePress(side, Qt::LeftButton, {}, numberOf(0));
    QCursor::setPos(side->mapToGlobal(below));
    QApplication::processEvents();
    moveMouse(side, below, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return editor.textCursor().blockNumber() > 40; }));

    QTest::mouseRelease(side, Qt::LeftButton, {}, below);
    const int reached = editor.verticalScrollBar()->value();
    QTest::qWait(50);
    EXPECT_EQ(editor.verticalScrollBar()->value(), reached);
}

TEST_F(Editing, BarsShowUnsavedAndSavedChanges)
{
    const auto bars = [&] {
        QString result;
        const QImage image = side->grab().toImage();
        for (int number = 0; number < editor.blockCount(); ++number) {
            const QColor color = image.pixelColor(side->width() - lineSpacing() - 1, middleOf(number));
            result += color == Qt::red ? 'r' : color == Qt::darkGreen ? 'g' : '.';
        }
        return result;
    };
    EXPECT_EQ(bars(), ".");
    setMarkedText(editor, "a\nb|\nc");
    EXPECT_EQ(bars(), "...");
    QTest::keyClicks(&editor, "x\ry");
    EXPECT_EQ(bars(), ".rr.");
    editor.document()->setModified(false);
    EXPECT_EQ(bars(), ".gg.");
    QTest::keyClicks(&editor, "z");
    EXPECT_EQ(bars(), ".gr.");
    editor.setPlainText("new\ntext");
    EXPECT_EQ(bars(), "..");
}

class PieMenu : public Editing {
protected:
    /// Through the window, so that Qt also sends its context-menu event.
    void open() { QTest::mouseClick(editor.windowHandle(), Qt::RightButton, {}, {200, 150}); }

    static QtPieMenu* shown() { return qobject_cast<QtPieMenu*>(QApplication::activePopupWidget()); }

    /// Clicks to the right of and below the middle, in steps of a quarter of the menu.
    static void choose(int right, int down)
    {
        ASSERT_TRUE(shown());
        const QPoint offset = QPoint(right, down) * shown()->width() / 4;
        QTest::mouseClick(shown(), Qt::LeftButton, {}, shown()->rect().center() + offset);
    }

    QString enabledItems() const
    {
        QStringList texts;
        for (const QtPieMenu* menu : editor.findChildren<QtPieMenu*>()) {
            for (int i = 0; i < menu->count(); ++i) {
                if (menu->isItemEnabled(i))
                    texts << menu->itemText(i);
            }
        }
        return texts.join(' ');
    }
};

TEST_F(PieMenu, CutsPastesAndUndoes)
{
    QApplication::clipboard()->clear();
    EXPECT_EQ(enabledItems(), "Edit All");
    setMarkedText(editor, "a^bc|d");
    EXPECT_EQ(enabledItems(), "Edit All Cut Del Copy");

    open();
    choose(0, 1); // Paste is disabled: the menu stays
    choose(0, -1);
    choose(1, 0);
    EXPECT_EQ(markedText(editor), "a|d");
    EXPECT_EQ(enabledItems(), "Edit Undo Paste All");

    open();
    choose(0, 1);
    EXPECT_EQ(markedText(editor), "abc|d");
    open();
    choose(1, 0);
    EXPECT_EQ(editor.toPlainText(), "ad");
    open();
    choose(-1, 0);
    EXPECT_EQ(editor.toPlainText(), "abcd");
    EXPECT_FALSE(QApplication::activePopupWidget());
}

TEST_F(PieMenu, TheOpeningClickChoosesOnlyAfterADrag)
{
    QTest::keyClicks(&editor, "a");
    auto* menu = editor.findChild<QtPieMenu*>("Root menu");
    // At the screen's edge, the menu moves aside and "Redo" comes under the pointer.
    const QPoint pointer(10, 300);
    editor.undo();
    menu->popup(pointer);
    QTest::mouseRelease(menu, Qt::RightButton, {}, menu->mapFromGlobal(pointer));
    EXPECT_EQ(editor.toPlainText(), "");

    const QPoint dragged = menu->mapFromGlobal(pointer + QPoint(15, 0));
    moveMouse(menu, dragged, Qt::RightButton);
    QTest::mouseRelease(menu, Qt::RightButton, {}, dragged);
    EXPECT_EQ(editor.toPlainText(), "a");

    open();
    QTest::keyClick(shown(), Qt::Key_Escape);
    EXPECT_FALSE(shown());
}

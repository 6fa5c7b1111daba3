/*
 * Checks folding by braces and the marking of bracket pairs, both by comparing strings. Folds are
 * toggled by the box in the side area, by the slot or by the marker, and the visible blocks are
 * then joined into one text with each fold's marker in square brackets. Bracket marks are read
 * back from the editor's extra selections, whose colours decide how each one is written.
 */
#include "editors/Folding.h"
#include "Editing.h"
#include "editors/ScriptHighlighter.h"

#include <QScrollBar>
#include <QToolTip>

class Folding : public Editing {
protected:
    QString visibleText() const
    {
        QStringList lines;
        for (QTextBlock block = line(0); block.isValid(); block = nextVisibleBlock(block))
            lines << block.text() + (isFolded(block) ? "[" + foldMarkerText(block) + "]" : "");
        return lines.join('\n');
    }

    /// The highlights after the current line's: "[pair]", "!mismatch!", or a red bracket.
    QString highlights() const
    {
        QStringList texts;
        for (const auto& [cursor, format] : editor.extraSelections().mid(1)) {
            const QColor background = format.background().color();
            // A format of none of the known colours becomes "?", so it fails the comparison
            // instead of going unnoticed.
            const char* form = background == Qt::magenta                ? "!%1!"
                               : background == QColor(180, 238, 180)    ? "[%1]"
                               : format.foreground().color() == Qt::red ? "%1"
                                                                        : "?";
            texts << QString(form).arg(cursor.selectedText().replace(QChar::ParagraphSeparator, '\n'));
        }
        return texts.join(' ');
    }
};

TEST_F(Folding, AClickOnTheBoxFoldsAndUnfolds)
{
    // A brace on the next line folds up to the line above it, a line such as "} else {" stays
    // visible, and braces in strings or comments do not end a fold. The last two texts have
    // nothing to fold: one first line ends with a closed brace, the other brace is never closed.
    const std::pair<const char*, const char*> cases[] = {
        {"f() {\n  a\n}\nb", "f() {[...}]\nb"},
        {"f()\n {\n  a\n} ;", "f()[{...};]"},
        {"if (a) {\n  b\n} else {\n  c\n}", "if (a) {[...]\n} else {\n  c\n}"},
        {"a { b {\n}\n}\nc", "a { b {[...}]\nc"},
        {"f() {\n  '}' // }\n}\nb", "f() {[...}]\nb"},
        {"f() {\n  a/(b) /* *) */\n}\nb", "f() {[...}]\nb"},
        {"a { b { }\nc\n}", "a { b { }\nc\n}"},
        {"f() {\n  a", "f() {\n  a"},
    };
    for (const auto& [text, folded] : cases) {
        editor.setPlainText(text);
        QTest::mouseClick(side, Qt::LeftButton, {}, foldBoxOf(0));
        EXPECT_EQ(visibleText(), folded);
        QTest::mouseClick(side, Qt::LeftButton, {}, foldBoxOf(0));
        EXPECT_EQ(visibleText(), text);
    }
}

TEST_F(Folding, TheMarkerListsTheHiddenLinesAndOpensThem)
{
    editor.setPlainText("f() {\n" + QString("a\n").repeated(99) + "}\nb");
    // Setting the text left the cursor at its start, so the slot acts on the first line.
    editor.slotToggleBlockVisible();
    EXPECT_EQ(editor.verticalScrollBar()->maximum(), 0);

    // The marker is drawn behind the line's text, and 25 pixels past the end of that text lands on
    // it.
    const QPoint marker(editor.fontMetrics().horizontalAdvance("f() {") + 25, middleOf(0));
    QHelpEvent help(QEvent::ToolTip, marker, editor.viewport()->mapToGlobal(marker));
    QApplication::sendEvent(editor.viewport(), &help);
    // Of the 99 hidden lines the tooltip lists 15 and then an ellipsis.
    EXPECT_EQ(QToolTip::text(), QString("a\n").repeated(15) + "...");
    moveMouse(editor.viewport(), marker);
    EXPECT_EQ(editor.viewport()->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, marker);
    EXPECT_EQ(visibleText(), editor.toPlainText());
    EXPECT_GT(editor.verticalScrollBar()->maximum(), 50);
}

TEST_F(Folding, AFoldThatLostItsClosingBraceStillOpens)
{
    editor.setPlainText("f() {\n  a\n} b");
    editor.slotToggleBlockVisible();
    // Removes the brace inside the hidden part, so the end of the fold can no longer be found by
    // matching braces.
    QTextCursor(line(2)).deleteChar();
    editor.slotToggleBlockVisible();
    EXPECT_EQ(visibleText(), "f() {\n  a\n b");
}

TEST_F(Folding, BracketsAtTheCursorAreHighlighted)
{
    // The pair comes first, then its two brackets. The cursor counts before an opening or after a
    // closing bracket, so "(|a)" marks nothing, while "(a)|[b]" marks both neighbours. A quoted
    // bracket is no partner.
    const std::pair<const char*, const char*> cases[] = {
        {"(a)|", "[(a)] ( )"},
        {"|(a[1])", "[(a[1])] ( )"},
        {"(a)|[b]", "[(a)] ( ) [[b]] [ ]"},
        {"{(\n\n)\n}|", "[{(\n\n)\n}] { }"},
        {"|/* ( */", "[/* ( */] / /"},
        {"|(a]", "!(a]!"},
        {"|(a ')'", ""},
        {"(|a)", ""},
    };
    for (const auto& [text, expected] : cases) {
        setMarkedText(editor, text);
        editor.matchParentheses();
        EXPECT_EQ(highlights(), expected) << text;
    }

    setMarkedText(editor, "(a)|[b]");
    // Called directly, the highlighter marks just the pair before the cursor, where the editor's
    // own method also marks the one after it.
    editor.findChild<ScriptHighlighter*>()->matchParentheses();
    EXPECT_EQ(highlights(), "[(a)] ( )");

    setMarkedText(editor, "|x(a)");
    QTest::qWait(60);
    // Deleting the x puts the cursor right before the bracket. No method is called here: the edit
    // itself must bring the marks, after a delay.
    QTest::keyClick(&editor, Qt::Key_Delete);
    EXPECT_TRUE(eventually([&] { return highlights() == "[(a)] ( )"; }));
}

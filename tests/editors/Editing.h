/*
 * Puts a script editor on the screen for tests and turns its state into strings that are easy to
 * compare: cursor and selection as marks in the text, formats as one letter per character. The
 * fixture derives click points from the font and the cursor rectangle, so they hold for the
 * present layout and scroll position and should be asked for after the text is set.
 */
#pragma once

#include "editors/ScriptEdit.h"
#include "support/Answers.h"

#include <QApplication>
#include <QTest>
#include <QTextLayout>

/// Sets a text in which "|" is the cursor and "^" the other end of its selection.
inline void setMarkedText(QPlainTextEdit& editor, QString text)
{
    // Each mark is located with the other one taken out. For "a^b|c" the position is 2 and the
    // anchor 1. This line works on a copy, because remove changes the string itself.
    const int position = QString(text).remove('^').indexOf('|');
    const int anchor = text.contains('^') ? text.remove('|').indexOf('^') : position;
    editor.setPlainText(text.remove('|').remove('^'));
    QTextCursor cursor(editor.document());
    // A missing mark gives -1, which becomes the start of the text.
    cursor.setPosition(std::max(anchor, 0));
    cursor.setPosition(std::max(position, 0), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

inline QString markedText(const QPlainTextEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    QString text = editor.toPlainText().insert(cursor.position(), '|');
    // The "|" already inserted pushes a later anchor along by one: in "abc" with position 1 and
    // anchor 2 the result is "a|b^c".
    if (cursor.hasSelection())
        text.insert(cursor.anchor() + (cursor.anchor() > cursor.position()), '^');
    return text;
}

/// A letter for each character of the document, chosen by its format; "." where it has none.
inline QString colouring(const QTextDocument& document,
                         const std::function<char(const QTextCharFormat&)>& letter)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line(block.text().size(), '.');
        // These are the formats a highlighter lays over the block, which are not part of the
        // document's own character formats.
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            line.replace(range.start, range.length, QString(range.length, letter(range.format)));
        lines << line;
    }
    return lines.join('\n');
}

/// QTest::mouseMove cannot hold a button.
inline void moveMouse(QWidget* widget, const QPoint& to, Qt::MouseButtons held = {})
{
    QMouseEvent event(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, held, {});
    QApplication::sendEvent(widget, &event);
}

/// A script editor on the screen.
class Editing : public testing::Test {
protected:
    Editing()
    {
        editor.resize(400, 300);
        // The layout must exist before the points below can be worked out.
        editor.show();
        QApplication::processEvents();
    }

    QTextBlock line(int number) const { return editor.document()->findBlockByNumber(number); }
    int lineSpacing() const { return editor.fontMetrics().lineSpacing(); }
    int middleOf(int number) const { return editor.cursorRect(QTextCursor(line(number))).center().y(); }

    // Points of the side area.
    QPoint markOf(int number) const { return {lineSpacing() / 2, middleOf(number)}; }
    QPoint numberOf(int number) const { return {side->width() - lineSpacing() - 6, middleOf(number)}; }
    QPoint foldBoxOf(int number) const { return {side->width() - lineSpacing() / 2, middleOf(number)}; }

    ScriptEdit editor;
    // Initialised after the editor it searches, and owned by it.
    QWidget* side = editor.findChild<QWidget*>("extraArea");
};

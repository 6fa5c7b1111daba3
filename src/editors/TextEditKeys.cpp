// TextEdit's keys and indentation.

#include "editors/TextEdit.h"
#include "editors/TextEditDocumentLayout.h"

namespace {

/// The lines that the selection touches. Its last line does not count when none of it is selected.
std::pair<QTextBlock, QTextBlock> selectedLines(const QTextCursor& cursor)
{
    const QTextDocument& document = *cursor.document();
    // With lines starting at 0, 3 and 6, a selection from 0 to 6 looks up position 5 and so ends
    // with the second line.
    return {document.findBlock(cursor.selectionStart()),
            document.findBlock(cursor.selectionEnd() - (cursor.hasSelection() ? 1 : 0))};
}

void select(QTextCursor& cursor, int anchor, int position)
{
    // The anchor may lie after the position, which gives a selection made backwards.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
}

} // namespace

void TextEdit::keyPressEvent(QKeyEvent* event)
{
    // Command keys work in a read-only editor too, while editing keys are tried only when the text
    // may change. What neither takes goes to the base class.
    if (handleCommandKey(*event) || (!isReadOnly() && handleEditingKey(*event)))
        return event->accept();
    ZoomPlainTextEdit::keyPressEvent(event);
    // Delete changes the brackets at the cursor without moving it.
    if (event->key() == Qt::Key_Delete)
        slotCursorPositionChanged();
}

bool TextEdit::handleCommandKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_F:
    case Qt::Key_H:
        // The modifiers must be Ctrl alone, so a plain F or H is still typed.
        if (event.modifiers() != Qt::ControlModifier)
            return false;
        emit(event.key() == Qt::Key_F ? ctrlFPressed() : ctrlHPressed());
        return true;
    case Qt::Key_F2:
        emit functionKey2Pressed();
        return true;
    case Qt::Key_F3:
        emit functionKey3Pressed();
        return true;
    case Qt::Key_Home:
        // The jump to the start of the document is left to the base class.
        if (event.matches(QKeySequence::MoveToStartOfDocument))
            return false;
        moveHome(event.modifiers() == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QTextCursor cursor = textCursor();
        // Without Shift, an arrow key drops the selection and goes to its near edge, not one
        // character beyond the cursor.
        if (event.modifiers() != Qt::NoModifier || !cursor.hasSelection())
            return false;
        cursor.setPosition(event.key() == Qt::Key_Left ? cursor.selectionStart() : cursor.selectionEnd());
        setTextCursor(cursor);
        return true;
    }
    default:
        return false;
    }
}

bool TextEdit::handleEditingKey(const QKeyEvent& event)
{
    const int key = event.key();
    // The text is checked as well as the key, so a shortcut on a brace key that types no brace is
    // not taken for one.
    if ((key == Qt::Key_BraceLeft || key == Qt::Key_BraceRight) && event.text().startsWith(QChar(key)))
        insertBrace(QChar(key));
    else if (key == Qt::Key_Tab && tabSettings.handleTab)
        insertIndent();
    else if (key == Qt::Key_Backtab && tabSettings.indentSelection)
        shiftLines(false);
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tabSettings.indentOnReturn)
        splitLine();
    else
        return false;
    return true;
}

void TextEdit::insertBrace(QChar brace)
{
    insertPlainText(brace);
    const QTextCursor cursor = textCursor();
    // Only a brace that comes first on its line sets off indentation: in "    }" just blanks
    // precede it, while in "if (x) {" the line stays as it is.
    if (cursor.block().text().leftRef(cursor.positionInBlock() - 1).trimmed().isEmpty())
        indent(document(), cursor, brace);
    ensureCursorVisible();
    documentLayout->requestUpdate();
}

void TextEdit::splitLine()
{
    QTextCursor cursor = textCursor();
    cursor.insertBlock();
    // The cursor is already on the new line, so only that line is indented. It follows the hook's
    // edits and becomes the editor's cursor last.
    indent(document(), cursor, {});
    setTextCursor(cursor);
}

void TextEdit::insertIndent()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && tabSettings.indentSelection)
        return shiftLines(true);
    cursor.beginEditBlock();
    // The number of spaces is fixed and does not align to a tab stop: with a size of 4, column 3
    // becomes 7. A selection is replaced if selected lines are not to be shifted.
    cursor.insertText(QString(tabSettings.tabSize, ' '));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TextEdit::shiftLines(bool right)
{
    QTextCursor cursor = textCursor();
    const QString step(tabSettings.tabSize, ' ');
    const bool backwards = cursor.anchor() > cursor.position();
    const auto [first, last] = selectedLines(cursor);
    const int start = first.position();
    int end = cursor.selectionEnd();

    // One edit block makes the whole shift a single undo step. The copied cursor does the edits,
    // so the end of the selection is tracked by number: shifting two lines right by 4 moves an end
    // of 15 to 23.
    cursor.beginEditBlock();
    for (QTextBlock block = first; block != last.next(); block = block.next()) {
        if (right) {
            cursor.setPosition(block.position());
            cursor.insertText(step);
            end += step.size();
        } else if (block.text().startsWith(step)) {
            select(cursor, block.position(), block.position() + step.size());
            cursor.removeSelectedText();
            end -= step.size();
        }
    }
    cursor.endEditBlock();

    // Shifting left can carry the end before the line: for a line starting at 10 with the cursor
    // at 12, 12 - 4 = 8 is raised to 10. The selection then keeps its direction.
    end = std::max(end, start);
    select(cursor, backwards ? end : start, backwards ? start : end);
    setTextCursor(cursor);
}

/// To the line's first word, and from there to its very start.
void TextEdit::moveHome(QTextCursor::MoveMode mode)
{
    QTextCursor cursor = textCursor();
    const QString text = cursor.block().text();
    int column = 0;
    // Only spaces are counted, not tabs. In "    foo", Home goes from column 7 to 4, from 4 to 0,
    // and from 0 back to 4.
    while (column < text.size() && text[column].category() == QChar::Separator_Space)
        ++column;
    cursor.setPosition(cursor.block().position() + (column == cursor.positionInBlock() ? 0 : column), mode);
    setTextCursor(cursor);
}

void TextEdit::indent(QTextDocument* document, const QTextCursor& cursor, QChar typed)
{
    // The stopping block is fetched before the hook changes any text. It is invalid after the last
    // line, which the loop also reaches. Lines are indented from the top down, so the hook finds
    // those above already done.
    const QTextBlock end = document->findBlock(cursor.selectionEnd()).next();
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block != end; block = block.next())
        indentBlock(document, block, typed);
}

void TextEdit::format()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    const int start = cursor.selectionStart();
    // Indenting changes the lengths of lines, so the end is remembered as the block that follows,
    // and its position is read only afterwards. After the last line the document's end is used
    // instead.
    const QTextBlock after = selectedLines(cursor).second.next();
    indent(document(), cursor, {});
    select(cursor, start, after.isValid() ? after.position() : document()->characterCount() - 1);
    setTextCursor(cursor);
}

/*
 * Runs the line scanner on each block, turns the styles it returns into formats, and stores
 * brackets, fold mode and end state with the block. The matching slot reads those stored brackets,
 * so it depends on the block having been highlighted.
 */
#include "editors/ScriptHighlighter.h"

#include "editors/Brackets.h"
#include "editors/Runs.h"
#include "editors/ScriptEdit.h"
#include "editors/ScriptLexer.h"

ScriptHighlighter::ScriptHighlighter(ScriptEdit* editor) : QSyntaxHighlighter(editor), editor(editor)
{
    setDocument(editor->document());

    using enum ScriptStyle;
    const std::pair<ScriptStyle, Qt::GlobalColor> colors[] = {
        {Number, Qt::darkMagenta}, {String, Qt::darkGreen},  {QtType, Qt::darkMagenta},
        {Keyword, Qt::darkYellow}, {Builtin, Qt::darkBlue},  {Preprocessor, Qt::darkBlue},
        {Label, Qt::darkRed},      {Comment, Qt::darkGreen},
    };
    for (const auto& [style, color] : colors)
        formats[size_t(style)].setForeground(color);
    formats[size_t(Comment)].setFontItalic(true);
}

void ScriptHighlighter::highlightBlock(const QString& text)
{
    const QTextBlock block = currentBlock();
    // An empty line changes nothing for its successors: an open comment and the brace depth pass
    // through it. Brackets from its former text must go.
    if (text.isEmpty()) {
        setParentheses(block, {});
        return setCurrentBlockState(previousBlockState());
    }

    const ScriptLine line = scanScriptLine(text, previousBlockState());
    forEachRun(line.styles, [this](int start, int length, ScriptStyle style) {
        if (style != ScriptStyle::Plain)
            setFormat(start, length, formats[size_t(style)]);
    });
    setParentheses(block, line.parentheses);
    if (peekBlockData(block).foldMode != line.foldMode)
        blockData(block)->foldMode = line.foldMode;
    setCurrentBlockState(line.blockState);
}

void ScriptHighlighter::matchParentheses()
{
    if (editor->isReadOnly())
        return;
    QTextCursor pair = editor->textCursor();
    // With the cursor at 5, a closing bracket at offset 4 has just ended and takes precedence over
    // one that starts at 5.
    const bool afterClosing =
        std::ranges::any_of(parenthesesOf(pair.block()), [&](const Parenthesis& bracket) {
            return bracket.kind == Parenthesis::Closed && bracket.offset == pair.positionInBlock() - 1;
        });
    const MatchResult result = afterClosing ? matchBackward(pair) : matchForward(pair);
    editor->setExtraSelections(editor->extraSelections() + bracketHighlights(pair, result));
}

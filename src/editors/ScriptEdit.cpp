/*
 * Creates the highlighter, which takes this editor as its Qt parent.
 */
#include "editors/ScriptEdit.h"

#include "editors/ScriptHighlighter.h"

ScriptEdit::ScriptEdit(QWidget* parent) : TextEdit(parent), highlighter(new ScriptHighlighter(this)) {}

#pragma once

#include "editors/TextEditBlockData.h"

#include <vector>

enum class ScriptStyle : quint8 {
    Plain,
    Number,
    String,
    QtType,
    Keyword,
    Builtin,
    Preprocessor,
    Label,
    Comment
};

/// What one line of a script holds.
struct ScriptLine {
    std::vector<ScriptStyle> styles; ///< one for each character
    Parentheses parentheses;
    FoldMode foldMode = NoFold;
    int blockState = 0; ///< the brace depth, and whether a block comment is open
};

/// `previousBlockState` is that of the line before, or -1.
ScriptLine scanScriptLine(QStringView text, int previousBlockState);

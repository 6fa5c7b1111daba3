#pragma once

// What the highlighter and the editor keep for each line.

#include <QTextBlock>
#include <QVector>

/// A bracket outside strings and comments. The two ends of a block comment count as brackets "/".
struct Parenthesis {
    enum Kind { Opened, Closed };

    Kind kind;
    QChar character;
    int offset; ///< from the start of the line
};

using Parentheses = QVector<Parenthesis>;

/// Where the handle is of the fold that a line opens.
enum FoldMode {
    FoldWithPrevious, ///< on the line before, because the brace comes first on its own
    FoldAfter,        ///< on the line itself
    NoFold
};

struct TextEditBlockData : QTextBlockUserData {
    bool breakpoint = false;
    bool pendingBreakpoint = false;
    bool bookmark = false;
    /// The last fold opened here also hid the line of its closing brace.
    bool foldsClosingLine = false;
    FoldMode foldMode = NoFold;
    Parentheses parentheses;

    bool hasDualMark() const { return bookmark && (breakpoint || pendingBreakpoint); }
};

/// The line's record, made if need be. Null for an invalid block.
TextEditBlockData* blockData(QTextBlock block);
/// The line's record, or a blank one when it has none.
const TextEditBlockData& peekBlockData(const QTextBlock& block);

inline const Parentheses& parenthesesOf(const QTextBlock& block)
{
    return peekBlockData(block).parentheses;
}

inline bool hasParentheses(const QTextBlock& block)
{
    return !parenthesesOf(block).isEmpty();
}

void setParentheses(const QTextBlock& block, const Parentheses& parentheses);

/// A block's state holds the highlighter's own state in this many low bits, and the brace depth above.
inline constexpr int lexerStateBits = 8;

/// How many braces are open at the end of the line.
inline int braceDepth(const QTextBlock& block)
{
    return std::max(block.userState(), 0) >> lexerStateBits;
}

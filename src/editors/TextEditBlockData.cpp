/*
 * Makes a line's record when it is first written to, while reads of lines without one share a
 * single blank record, so plain lines carry no data.
 */
#include "editors/TextEditBlockData.h"

TextEditBlockData* blockData(QTextBlock block)
{
    if (block.isValid() && !block.userData())
        block.setUserData(new TextEditBlockData);
    return static_cast<TextEditBlockData*>(block.userData());
}

const TextEditBlockData& peekBlockData(const QTextBlock& block)
{
    static const TextEditBlockData blank;
    return block.userData() ? *static_cast<const TextEditBlockData*>(block.userData()) : blank;
}

void setParentheses(const QTextBlock& block, const Parentheses& parentheses)
{
    // An existing record is overwritten even with an empty list, or deleted brackets would linger.
    if (!parentheses.isEmpty() || block.userData())
        blockData(block)->parentheses = parentheses;
}

/*
 * Turns one line of script into a style for each character, a list of brackets, a fold mode and
 * the state for the next line. For each character the scanner picks a class, notes brackets and
 * labels while the state before that character still stands, then takes one step in the state
 * table. Words are looked up once they end. Only the brace depth and an open block comment pass to
 * the next line; a string or line comment ends with its own.
 */
#include "editors/ScriptLexer.h"

#include "editors/Folding.h"
#include "editors/ScriptWords.h"

namespace {

enum Input {
    Word,
    Digit,
    Asterisk,
    Slash,
    Bracket,
    Space,
    Hash,
    Quotation,
    Apostrophe,
    Separator,
    InputCount
};

enum State : quint8 {
    Code,
    Sla,  // after a slash
    BOpn, // a block comment opens
    LOpn, // a line comment opens
    Blk,  // in a block comment
    Lin,  // in a line comment
    BAst, // after an asterisk in a block comment
    BEnd,
    DOpn, // a double-quoted string opens
    DStr,
    DEnd,
    SOpn, // a single-quoted string opens
    SStr,
    SEnd,
    Num,
    Pre, // from a "#" on
};

struct StateRow {
    State next[InputCount];
    ScriptStyle style; ///< of the character that enters the state
};

using enum ScriptStyle;

// clang-format off
constexpr StateRow states[] = {
    //           word  digit *     /     ()    space #     "     '     other
    /* Code */ {{Code, Num,  Code, Sla,  Code, Code, Pre,  DOpn, SOpn, Code}, Plain},
    /* Sla  */ {{Code, Num,  BOpn, LOpn, Code, Code, Pre,  DOpn, SOpn, Code}, Plain},
    /* BOpn */ {{Blk,  Blk,  BAst, Blk,  Blk,  Blk,  Blk,  Blk,  Blk,  Blk},  Comment},
    /* LOpn */ {{Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin},  Comment},
    /* Blk  */ {{Blk,  Blk,  BAst, Blk,  Blk,  Blk,  Blk,  Blk,  Blk,  Blk},  Comment},
    /* Lin  */ {{Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin,  Lin},  Comment},
    /* BAst */ {{Blk,  Blk,  BAst, BEnd, Blk,  Blk,  Blk,  Blk,  Blk,  Blk},  Comment},
    /* BEnd */ {{Code, Num,  Code, Sla,  Code, Code, Pre,  DOpn, SOpn, Code}, Comment},
    /* DOpn */ {{DStr, DStr, DStr, DStr, DStr, DStr, DStr, DEnd, DStr, DStr}, Plain},
    /* DStr */ {{DStr, DStr, DStr, DStr, DStr, DStr, DStr, DEnd, DStr, DStr}, String},
    /* DEnd */ {{Code, Code, Code, Sla,  Code, Code, Pre,  DOpn, SOpn, Code}, Plain},
    /* SOpn */ {{SStr, SStr, SStr, SStr, SStr, SStr, SStr, SStr, SEnd, SStr}, Plain},
    /* SStr */ {{SStr, SStr, SStr, SStr, SStr, SStr, SStr, SStr, SEnd, SStr}, String},
    /* SEnd */ {{Code, Code, Code, Sla,  Code, Code, Pre,  DOpn, SOpn, Code}, Plain},
    /* Num  */ {{Num,  Num,  Code, Sla,  Code, Code, Pre,  DOpn, SOpn, Code}, Number},
    /* Pre  */ {{Pre,  Code, Code, Sla,  Code, Code, Pre,  DOpn, SOpn, Code}, Preprocessor},
};
// clang-format on

bool isDigit(QChar c)
{
    return c >= '0' && c <= '9';
}

ScriptStyle styleOfWord(QStringView word)
{
    // `QString`, `Q_OBJECT` and `Qt` pass by their second character, without a list.
    // `QuorvelaGraph` does not, and is found among the builtins.
    if (word.size() >= 2 && word[0] == 'Q' && (word[1].isUpper() || word[1] == '_' || word[1] == 't'))
        return QtType;
    return isScriptKeyword(word) ? Keyword : isScriptBuiltin(word) ? Builtin : Plain;
}

class Scanner {
public:
    // The low bits hold the state, the bits above them the brace depth. The -1 before the first
    // line becomes 0, so Code must stay the first enumerator. Two open braces and an open comment
    // arrive as `2 << lexerStateBits | 4`, where 4 is Blk.
    Scanner(QStringView text, int previousBlockState)
        : text(text), state(State(std::max(previousBlockState, 0) % (1 << lexerStateBits))),
          depth(std::max(previousBlockState, 0) >> lexerStateBits)
    {
        line.styles.resize(text.size());
    }

    ScriptLine scan() &&
    {
        bool escaped = false;
        for (int i = 0; i < text.size(); ++i) {
            // An escaped character counts as Separator, so the inner quote of `"a\"b"` does not
            // end the string. The second backslash of a pair is itself escaped and escapes
            // nothing.
            input = escaped ? Separator : classify(i);
            if (!escaped)
                notePunctuation(i);
            escaped = !escaped && text[i] == '\\';
            advance(i);
        }
        // The last word has no character after it that would end it.
        markWord(int(text.size()));

        if (const int brace = foldBracePosition(line.parentheses); brace >= 0) {
            // Only spaces may come before the brace: `  {` folds with the previous line, `if (a)
            // {` after its own.
            const bool comesFirst = std::ranges::all_of(text.left(brace), [](QChar c) { return c == ' '; });
            line.foldMode = comesFirst ? FoldWithPrevious : FoldAfter;
        }
        // A `*` at the end of the line is stored as Blk, so a `/` that begins the next line does
        // not close the comment.
        const bool inComment = state == BOpn || state == Blk || state == BAst;
        line.blockState = depth << lexerStateBits | (inComment ? Blk : Code);
        return std::move(line);
    }

private:
    /// Null outside the line.
    QChar at(int i) const { return i >= 0 && i < text.size() ? text[i] : QChar(); }

    Input classify(int i) const
    {
        // clang-format off
        switch (text[i].unicode()) {
        case ' ': return Space;
        case '*': return Asterisk;
        case '/': return Slash;
        case '(': case '[': case '{': case ')': case ']': case '}': return Bracket;
        case '#': return Hash;
        case '"': return Quotation;
        case '\'': return Apostrophe;
        // With its colon, `default:` is one word that no list holds, so the keyword colour does
        // not replace that of the label.
        case ':': case '_': return Word;
        }
        // clang-format on
        if (!isDigit(text[i]))
            return text[i].isLetter() ? Word : Separator;
        const QChar before = at(i - 1);
        // Here `input` is still the class of the character before. In `a12` the 1 follows a letter
        // and the 2 follows a digit read as Word, so both belong to the word; in `12` both are
        // Digit.
        const bool continuesWord =
            isDigit(before) ? input == Word : before.unicode() < 128 && before.isLetter();
        return continuesWord ? Word : Digit;
    }

    void notePunctuation(int i)
    {
        const QChar c = text[i];
        if (input == Bracket) {
            // A surplus `}` leaves the depth at 0, so the block state cannot turn negative.
            depth = std::max(depth + (c == '{') - (c == '}'), 0);
            // A bracket leads to Code from every state but those of strings and comments.
            if (states[state].next[Bracket] == Code) {
                const bool opens = c == '(' || c == '[' || c == '{';
                line.parentheses.append({opens ? Parenthesis::Opened : Parenthesis::Closed, c, i});
            }
        } else if (c == '?') {
            conditional = true;
        } else if (c == ':' && state == Code && !conditional && at(i - 1) != ':' && at(i + 1) != ':') {
            // Only Plain characters change: in `case x:` the word `case` is already a Keyword, so
            // the blank and the `x` become Label. A second label on the line starts from here.
            std::replace(line.styles.begin() + labelledUpTo, line.styles.begin() + i, Plain, Label);
            labelledUpTo = i;
        }
    }

    void advance(int i)
    {
        // A slash turns out to open a comment only at the next character, so it gets its colour
        // and bracket entry one step late. No line starts in Sla, so `i - 1` is on this line.
        state = states[state].next[input];
        line.styles[i] = states[state].style;
        if (state == BOpn || state == LOpn)
            line.styles[i - 1] = Comment;
        if (state == BOpn)
            line.parentheses.append({Parenthesis::Opened, '/', i - 1});
        else if (state == BEnd)
            line.parentheses.append({Parenthesis::Closed, '/', i});

        if (state == Code && input == Word)
            return;
        if (state == Code)
            markWord(i);
        // Characters of strings, comments and numbers push the start along too, so `var` inside a
        // string is not looked up.
        wordStart = i + 1;
    }

    void markWord(int end)
    {
        if (end == wordStart)
            return;
        if (const ScriptStyle style = styleOfWord(text.mid(wordStart, end - wordStart)); style != Plain)
            std::fill(line.styles.begin() + wordStart, line.styles.begin() + end, style);
    }

    QStringView text;
    State state;
    int depth;
    ScriptLine line;
    Input input = Separator; ///< the class of the last character read
    int wordStart = 0;
    int labelledUpTo = 0;
    bool conditional = false; ///< after a "?", a colon ends no label
};

} // namespace

ScriptLine scanScriptLine(QStringView text, int previousBlockState)
{
    return Scanner(text, previousBlockState).scan();
}

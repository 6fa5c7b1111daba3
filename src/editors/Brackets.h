#pragma once

// Bracket matching, on the brackets that the highlighter has recorded.

#include <QTextEdit>

enum MatchResult { NoBracket, Matched, Mismatched };

// Search the partner of the opening bracket after the cursor, or of the closing one before it.
// When there is one, the cursor selects both and what lies between; otherwise nothing.
MatchResult matchForward(QTextCursor& cursor);
MatchResult matchBackward(QTextCursor& cursor);

/// What highlights the outcome of a search.
QList<QTextEdit::ExtraSelection> bracketHighlights(const QTextCursor& pair, MatchResult result);

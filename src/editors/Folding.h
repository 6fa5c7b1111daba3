#pragma once

// Folding of the lines between two braces. A fold's "handle" is the line that stays visible above them.

#include "editors/TextEditBlockData.h"

/// The offset of the brace that opens a line's fold, or -1.
int foldBracePosition(const Parentheses& parentheses);
/// Whether the line closes a brace that an earlier line opened.
bool closesFold(const QTextBlock& block);

bool canFold(const QTextBlock& handle);
/// Whether hidden lines follow.
bool isFolded(const QTextBlock& handle);
/// Invalid when no visible line follows.
QTextBlock nextVisibleBlock(const QTextBlock& block);

void setFoldVisible(const QTextBlock& handle, bool visible);
void toggleFold(const QTextBlock& handle);

/// What stands for the hidden lines, such as "{...};".
QString foldMarkerText(const QTextBlock& handle);
/// The first of the hidden lines.
QString foldToolTip(const QTextBlock& handle);

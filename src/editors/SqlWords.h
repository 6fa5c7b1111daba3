#pragma once

// The words that are coloured until the user sets others. Each is a piece of a regular expression.

#include <QStringList>

QStringList sqlKeywordWords();
QStringList sqlOperatorWords();
QStringList sqlDataTypeWords();
QStringList sqlFunctionWords();

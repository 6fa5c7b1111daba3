#pragma once

#include <QStringView>

/// A keyword of the script language, or one of the host's constants.
bool isScriptKeyword(QStringView word);
/// A class or function that every script has.
bool isScriptBuiltin(QStringView word);

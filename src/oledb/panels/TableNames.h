#pragma once

#include "com/Com.h"

#include <QStringList>

/// The session's tables, in upper case and in the provider's order. A failure is logged under `label` and
/// ends the list.
QStringList listOleDBTableNames(IUnknown* session, const char* label);

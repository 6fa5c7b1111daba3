#pragma once

#include <QString>

/// A connection string as a panel shows it: each password that it holds, also one nested in an enclosed
/// value, is replaced by a mask, unless it only names a host variable.
QString withPasswordsHidden(const QString& connection);

/// What the user made of `shown`, with the passwords of `stored` put back where their masks still stand.
QString withPasswordsRestored(const QString& shown, const QString& stored);

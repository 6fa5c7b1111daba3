#pragma once

#include <QString>

/// The page of the documentation that covers a help page; empty when it is not installed.
QString helpFile(const QString& pageId);

/// Shows that page in a window of its own.
void openHelp(const QString& pageId, const QString& anchor);

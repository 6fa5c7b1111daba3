#pragma once

#include <QString>

/// Shows the documentation that covers a help page.
void openHelp(const QString& pageId, const QString& anchor);

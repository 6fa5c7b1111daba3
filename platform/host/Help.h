#pragma once

#include <QString>

/// Shows, in a window of its own, the page of the documentation that covers a help page.
void openHelp(const QString& pageId, const QString& anchor);

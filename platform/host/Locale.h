#pragma once

/// To be called once the Qt application exists, which takes the user's locale. SpatiaLite prints numbers
/// through LC_NUMERIC and unixODBC converts texts through LC_CTYPE: they become "C" and UTF-8.
void fixLocale();

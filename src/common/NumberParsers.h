#pragma once

// UTF-16 text, aligned or not, to a double; independent of the locale. Besides numbers they read "nan",
// "inf" and "null" (the missing double). Callers test `ok`, not the value. A number gives the double
// nearest to it, and one beyond the largest finite double gives that double, with its sign.

/// Only blanks may follow the number.
double parseDoubleUtf16(const void* text, bool* ok, int length);

/// What follows the number is ignored, except a ',' right after its integer digits.
double parseDoubleUtf16Field(const void* text, bool* ok, int length);

/// The text ends at a NUL. What follows the number is ignored; `hasRest` tells whether anything but
/// blanks does.
double parseDoubleUtf16Z(const void* text, bool* ok, bool* hasRest = nullptr);

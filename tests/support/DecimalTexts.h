#pragma once

// Decimal texts that are hard to turn into the nearest double, and what the C library makes of them.

#include <string>
#include <vector>

/// The double nearest to a decimal text, by the C library in the "C" locale; the largest finite double,
/// with its sign, where the text lies beyond it, as the parsers give.
double nearestDouble(const std::string& text);

/// Known traps: the largest and smallest doubles, exact halfway points, long and padded mantissas.
std::vector<std::string> hardDecimalTexts();

/// Always the same texts for one count, in 14 kinds that take turns: the shortest forms of random
/// doubles, of coordinates and of numbers between 1e-15 and 1e-5; random doubles in %.17g and %.19g;
/// up to 17 digits after many zeros; long mantissas, exponents of 4 and 5 digits, subnormals, and texts
/// on, just above and just below the point halfway between two doubles, in all its digits and in no
/// more than 19.
std::vector<std::string> generatedDecimalTexts(int count);

/// Finite doubles of every size, subnormals among them; always the same for one count.
std::vector<double> randomDoubles(int count);

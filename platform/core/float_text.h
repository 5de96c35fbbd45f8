// Floats as the shortest decimal text that reads back as the same float ("0.1" for 0.1f), in the
// form std::to_chars(float) gives, on standard libraries that lack that overload too.
#pragma once

#include <string>

namespace th {

// Fixed or scientific ("1e-05"), whichever is shorter; "-0", "inf", "-inf", "nan" as they are.
std::string shortestText(float f);
// The double that shortestText(f) reads as: written by a JSON writer, it shows that text.
double shortestValue(float f);

}  // namespace th

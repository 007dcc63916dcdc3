// Number texts shown to the player.
#pragma once

#include <string>

namespace ame {

// Whole-number format: rounded to the nearest whole number, halves away from zero,
// plain decimal digits without grouping ("123.5" -> "124", "-2.5" -> "-3").
// Not-a-number and infinities, which no ordinary play produces, read "NaN", "∞", "-∞".
std::string FormatWhole(float value);

}  // namespace ame

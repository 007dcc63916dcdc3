#include "core/number_format.h"

#include <charconv>
#include <cmath>

namespace ame {

std::string FormatWhole(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  // std::round rounds halves away from zero; printf-style formatting would round them to even.
  double rounded = std::round(static_cast<double>(value));
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

}  // namespace ame

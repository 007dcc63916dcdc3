#include "core/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ame {

std::string FormatWhole(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  // std::round rounds halves away from zero; printf-style formatting would round them to even.
  double rounded = std::round(static_cast<double>(value));
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  char buffer[64];
#ifdef __EMSCRIPTEN__
  // The browser build's C++ library has no floating-point to_chars; the value is whole,
  // so printf's "%.0f" writes it exactly.
  const int n = std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
#else
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
#endif
}

}  // namespace ame

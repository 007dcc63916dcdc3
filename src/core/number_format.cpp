#include "core/number_format.h"

#include <cmath>
#include <cstdio>

namespace ame {

std::string FormatWhole(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  // std::round rounds halves away from zero; printf alone would round them to even.
  const double rounded = std::round(static_cast<double>(value));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", rounded == 0.0 ? 0.0 : rounded);
  return buffer;
}

}  // namespace ame

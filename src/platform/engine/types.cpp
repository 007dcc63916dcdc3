/*
 * Turns anchor words such as "top-left" into Anchor values through one fixed table.
 */
#include "platform/engine/types.h"

#include <array>
#include <utility>

namespace ame {

// Matching is exact and case-sensitive: "Top" is unknown, so it returns false and leaves *out as
// it was.
bool ParseAnchor(const std::string& text, Anchor* out) {
  static constexpr std::array<std::pair<const char*, Anchor>, 10> kNames{{
      {"center", Anchor::Center}, {"top", Anchor::Top}, {"bottom", Anchor::Bottom},
      {"left", Anchor::Left}, {"right", Anchor::Right}, {"top-left", Anchor::TopLeft},
      {"top-right", Anchor::TopRight}, {"bottom-left", Anchor::BottomLeft},
      {"bottom-right", Anchor::BottomRight}, {"fill", Anchor::Fill},
  }};
  for (const auto& [name, anchor] : kNames) {
    if (text == name) {
      *out = anchor;
      return true;
    }
  }
  return false;
}

}  // namespace ame

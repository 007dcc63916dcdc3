// The four upgrade ladders of stage one. The shop panel and the purchases both read
// these tables: the stored value of a line is its tier and the value the game uses. The
// tiers themselves are data (src/upgrades/ladders.json), which the shop screens' generators
// read too.
#pragma once

#include <array>
#include <string_view>

#include "core/keys.h"

namespace ame {

// One tier of the bottle, fairy or video line. The top tier has no handler.
struct ValueTier {
  int value;                  // stored value = capacity or reward
  std::string_view element;   // the shop element that stands for this tier
  std::string_view label;     // the line's label while this tier is current
  std::string_view handler;   // buys the next tier ("" at the top)
  int price;                  // drops
  int next;                   // value written by the purchase
};

struct ValueLadder {
  IntKey key;
  std::string_view label_field;  // the Shop field of the line's label
  const ValueTier* tiers;
  size_t count;
  const ValueTier* Find(int value) const {
    for (size_t i = 0; i < count; ++i)
      if (tiers[i].value == value) return &tiers[i];
    return nullptr;
  }
};

// The drops-per-second line: the element follows "ByoShizuku", the label's numbers
// follow "PlusShizuku".
struct RateTier {
  int tier;                  // "ByoShizuku"
  std::string_view element;
  std::string_view handler;  // "" at the top
  int price;
};

}  // namespace ame

// The tiers of both stages' ladders, generated from src/upgrades/ladders.json.
#include "upgrades/ladder_tables.inc"

namespace ame {

inline constexpr std::array<const ValueLadder*, 3> kValueLadders{&kBottleLadder, &kFairyLadder, &kVideoLadder};

// Whether a stored capacity is one of the bottle tiers (stage one's gauge and label use it).
inline bool IsBottleTier(int capacity) { return kBottleLadder.Find(capacity) != nullptr; }

}  // namespace ame

// The two upgrade ladders of stage two: the bottle and the drops per tap. The stage
// screen (capacity, gauge, label), the tap, the shop panel and the purchases all read
// these tables; the stored value of a line is its tier and the value the stage uses.
#pragma once

#include <array>

#include "core/keys.h"
#include "upgrades/stage_one_ladders.h"

namespace ame {

// Every bottle purchase costs one full bottle; the top is one drop short of ten million.
// The labels are fixed texts, commas and all, not formatted numbers. The last tap
// purchase costs the top capacity, so it needs the top bottle, full. (Tiers: ladders.json.)
inline constexpr std::array<const ValueLadder*, 2> kStageTwoLadders{&kBottle2Ladder, &kPush2Ladder};

// The per-second line has no tiers and no purchase: it only shows the stage's rate.
inline constexpr std::string_view kRate2LabelField = "ByoText";
inline constexpr std::string_view kRate2LabelHead = "1秒のあたりの雫上昇\n現在：1秒 ⇒ ";
// Panel fields that stage two keeps as the screen data has them.
inline constexpr std::string_view kVideo2LabelField = "DogaText";
inline constexpr int kVideo2Elements = 9;  // DogaKokoku1..9

// Whether a stored stage-two capacity is one of the bottle tiers (gauge, label, tap).
inline bool IsBottle2Tier(int capacity) { return kBottle2Ladder.Find(capacity) != nullptr; }

}  // namespace ame

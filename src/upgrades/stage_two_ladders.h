// The two upgrade ladders of stage two: the bottle and the drops per tap. The stage
// screen (capacity, gauge, label), the tap, the shop panel and the purchases all read
// these tables; the stored value of a line is its tier and the value the stage uses.
#pragma once

#include <array>

#include "core/keys.h"
#include "upgrades/stage_one_ladders.h"

namespace ame {

// Every bottle purchase costs one full bottle; the top is one drop short of ten million.
// The labels are fixed texts, commas and all, not formatted numbers.
inline constexpr std::array<ValueTier, 9> kBottle2Tiers{{
    {500, "Botoru1", "ボトルの上限解放\n500雫 → 1,000雫", "Botoru21", 500, 1000},
    {1000, "Botoru2", "ボトルの上限解放\n1,000雫 → 10,000雫", "Botoru22", 1000, 10000},
    {10000, "Botoru3", "ボトルの上限解放\n10,000雫 → 50,000雫", "Botoru23", 10000, 50000},
    {50000, "Botoru4", "ボトルの上限解放\n50,000雫 → 100,000雫", "Botoru24", 50000, 100000},
    {100000, "Botoru5", "ボトルの上限解放\n100,000雫 → 500,000雫", "Botoru25", 100000, 500000},
    {500000, "Botoru6", "ボトルの上限解放\n500,000雫 → 1,000,000雫", "Botoru26", 500000, 1000000},
    {1000000, "Botoru7", "ボトルの上限解放\n1,000,000雫 → 5,000,000雫", "Botoru27", 1000000, 5000000},
    {5000000, "Botoru8", "ボトルの上限解放\n5,000,000雫 → 9,999,999雫", "Botoru28", 5000000, 9999999},
    {9999999, "Botoru9", "ボトルの上限解放\n現在：9,999,999雫", "", 0, 0},
}};

// The last tap purchase costs the top capacity, so it needs the top bottle, full.
inline constexpr std::array<ValueTier, 13> kPush2Tiers{{
    {1, "Push1", "PUSHの雫上昇\n1雫 → 2雫", "Push21", 250, 2},
    {2, "Push2", "PUSHの雫上昇\n2雫 → 5雫", "Push22", 1000, 5},
    {5, "Push3", "PUSHの雫上昇\n5雫 → 10雫", "Push23", 5000, 10},
    {10, "Push4", "PUSHの雫上昇\n10雫 → 20雫", "Push24", 10000, 20},
    {20, "Push5", "PUSHの雫上昇\n20雫 → 50雫", "Push25", 25000, 50},
    {50, "Push6", "PUSHの雫上昇\n50雫 → 100雫", "Push26", 50000, 100},
    {100, "Push7", "PUSHの雫上昇\n100雫 → 200雫", "Push27", 100000, 200},
    {200, "Push8", "PUSHの雫上昇\n200雫 → 500雫", "Push28", 250000, 500},
    {500, "Push9", "PUSHの雫上昇\n500雫 → 1,000雫", "Push29", 500000, 1000},
    {1000, "Push10", "PUSHの雫上昇\n1000雫 → 2,000雫", "Push210", 1000000, 2000},
    {2000, "Push11", "PUSHの雫上昇\n2000雫 → 5,000雫", "Push211", 5000000, 5000},
    {5000, "Push12", "PUSHの雫上昇\n5000雫 → 10,000雫", "Push212", 9999999, 10000},
    {10000, "Push13", "PUSHの雫上昇\n現在：10,000雫", "", 0, 0},
}};

inline constexpr ValueLadder kBottle2Ladder{keys::Botoru2, "BotoruText", kBottle2Tiers.data(), kBottle2Tiers.size()};
inline constexpr ValueLadder kPush2Ladder{keys::Push2, "PushText", kPush2Tiers.data(), kPush2Tiers.size()};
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

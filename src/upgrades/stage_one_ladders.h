// The four upgrade ladders of stage one. The shop panel and the purchases both read
// these tables: the stored value of a line is its tier and the value the game uses.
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

inline constexpr std::array<ValueTier, 4> kBottleTiers{{
    {500, "Botoru1", "ボトルの上限解放\n500雫 → 2500雫", "Botoru1", 500, 2500},
    {2500, "Botoru2", "ボトルの上限解放\n2500雫 → 10000雫", "Botoru2", 2500, 10000},
    {10000, "Botoru3", "ボトルの上限解放\n10000雫 → 99999雫", "Botoru3", 10000, 99999},
    {99999, "Botoru4", "ボトルの上限解放\n現在：99999雫", "", 0, 0},
}};

inline constexpr std::array<ValueTier, 14> kFairyTiers{{
    {50, "AmeNoYosei1", "雨の妖精の雫上昇\n50雫 → 75雫", "BuyYousei01", 100, 75},
    {75, "AmeNoYosei2", "雨の妖精の雫上昇\n75雫 → 100雫", "BuyYousei02", 200, 100},
    {100, "AmeNoYosei3", "雨の妖精の雫上昇\n100雫 → 150雫", "BuyYousei03", 500, 150},
    {150, "AmeNoYosei4", "雨の妖精の雫上昇\n150雫 → 200雫", "BuyYousei04", 1000, 200},
    {200, "AmeNoYosei5", "雨の妖精の雫上昇\n200雫 → 250雫", "BuyYousei05", 2000, 250},
    {250, "AmeNoYosei6", "雨の妖精の雫上昇\n250雫 → 300雫", "BuyYousei06", 3000, 300},
    {300, "AmeNoYosei7", "雨の妖精の雫上昇\n300雫 → 400雫", "BuyYousei07", 4000, 400},
    {400, "AmeNoYosei8", "雨の妖精の雫上昇\n400雫 → 500雫", "BuyYousei08", 5000, 500},
    {500, "AmeNoYosei9", "雨の妖精の雫上昇\n500雫 → 600雫", "BuyYousei09", 6000, 600},
    {600, "AmeNoYosei10", "雨の妖精の雫上昇\n600雫 → 700雫", "BuyYousei10", 7000, 700},
    {700, "AmeNoYosei11", "雨の妖精の雫上昇\n700雫 → 800雫", "BuyYousei11", 8000, 800},
    {800, "AmeNoYosei12", "雨の妖精の雫上昇\n800雫 → 900雫", "BuyYousei12", 9000, 900},
    {900, "AmeNoYosei13", "雨の妖精の雫上昇\n900雫 → 1000雫", "BuyYousei13", 10000, 1000},
    {1000, "AmeNoYosei14", "雨の妖精の雫上昇\n現在：1000雫", "", 0, 0},
}};

inline constexpr std::array<ValueTier, 14> kVideoTiers{{
    {100, "DogaKokoku1", "動画広告の雫上昇\n100雫 → 150雫", "BuyDoga01", 100, 150},
    {150, "DogaKokoku2", "動画広告の雫上昇\n150雫 → 300雫", "BuyDoga02", 500, 300},
    {300, "DogaKokoku3", "動画広告の雫上昇\n300雫 → 500雫", "BuyDoga03", 1000, 500},
    {500, "DogaKokoku4", "動画広告の雫上昇\n500雫 → 750雫", "BuyDoga04", 2000, 750},
    {750, "DogaKokoku5", "動画広告の雫上昇\n750雫 → 1000雫", "BuyDoga05", 3000, 1000},
    {1000, "DogaKokoku6", "動画広告の雫上昇\n1000雫 → 1500雫", "BuyDoga06", 4000, 1500},
    {1500, "DogaKokoku7", "動画広告の雫上昇\n1500雫 → 2000雫", "BuyDoga07", 5000, 2000},
    {2000, "DogaKokoku8", "動画広告の雫上昇\n2000雫 → 2500雫", "BuyDoga08", 7500, 2500},
    {2500, "DogaKokoku9", "動画広告の雫上昇\n2500雫 → 3000雫", "BuyDoga09", 10000, 3000},
    {3000, "DogaKokoku10", "動画広告の雫上昇\n3000雫 → 3500雫", "BuyDoga10", 15000, 3500},
    {3500, "DogaKokoku11", "動画広告の雫上昇\n3500雫 → 4000雫", "BuyDoga11", 20000, 4000},
    {4000, "DogaKokoku12", "動画広告の雫上昇\n4000雫 → 4500雫", "BuyDoga12", 50000, 4500},
    {4500, "DogaKokoku13", "動画広告の雫上昇\n4500雫 → 5000雫", "BuyDoga13", 99999, 5000},
    {5000, "DogaKokoku14", "動画広告の雫上昇\n現在：5000雫", "", 0, 0},
}};

inline constexpr ValueLadder kBottleLadder{keys::Botoru, "BotoruText", kBottleTiers.data(), kBottleTiers.size()};
inline constexpr ValueLadder kFairyLadder{keys::Yosei, "YoseiText", kFairyTiers.data(), kFairyTiers.size()};
inline constexpr ValueLadder kVideoLadder{keys::Doga, "DogaText", kVideoTiers.data(), kVideoTiers.size()};
inline constexpr std::array<const ValueLadder*, 3> kValueLadders{&kBottleLadder, &kFairyLadder, &kVideoLadder};

// The drops-per-second line: the element follows "ByoShizuku", the label's numbers
// follow "PlusShizuku".
struct RateTier {
  int tier;                  // "ByoShizuku"
  std::string_view element;
  std::string_view handler;  // "" at the top
  int price;
};

inline constexpr std::array<RateTier, 5> kRateTiers{{
    {0, "ByoShizuku1", "ShizukuUp1", 500},
    {1, "ByoShizuku2", "ShizukuUp2", 2500},
    {2, "ByoShizuku3", "ShizukuUp3", 10000},
    {3, "ByoShizuku4", "ShizukuUp4", 99999},
    {4, "ByoShizuku5", "", 0},
}};
inline constexpr std::string_view kRateLabelField = "ByoText";

// Whether a stored capacity is one of the bottle tiers (stage one's gauge and label use it).
inline bool IsBottleTier(int capacity) { return kBottleLadder.Find(capacity) != nullptr; }

}  // namespace ame

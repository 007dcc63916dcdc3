// Every key of the progress store, with its type and the default its readers pass.
// No other key exists; code reads and writes the store only through these.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/store/progress_store.h"

namespace ame {

struct IntKey {
  std::string_view name;
  int fallback;
};
struct FloatKey {
  std::string_view name;
  float fallback;
};
struct TextKey {
  std::string_view name;  // read with "no text" as the default
};

namespace keys {
inline constexpr FloatKey NowShizuku{"NowShizuku", 0.0f};    // stage-one balance
inline constexpr FloatKey NowShizuku2{"NowShizuku2", 0.0f};  // stage-two balance
inline constexpr IntKey Botoru{"Botoru", 500};               // stage-one capacity = bottle tier
inline constexpr IntKey ByoShizuku{"ByoShizuku", 0};         // drops-per-second tier, 0..4
inline constexpr IntKey PlusShizuku{"PlusShizuku", 0};       // extra drops per second
inline constexpr IntKey Yosei{"Yosei", 50};                  // fairy reward = fairy tier
inline constexpr IntKey Doga{"Doga", 100};                   // video reward = video tier
inline constexpr IntKey Botoru2{"Botoru2", 500};             // stage-two capacity = tier
inline constexpr IntKey Push2{"Push2", 1};                   // drops per tap = tier
// Nothing writes it; the stage screen reads 1 and the stage-two shop reads 0.
inline constexpr IntKey PlusShizuku2OnStage{"PlusShizuku2", 1};
inline constexpr IntKey PlusShizuku2InShop{"PlusShizuku2", 0};
inline constexpr IntKey BGMSelect{"BGMSelect", 0};  // chosen track 1..10, else none
inline constexpr FloatKey BGM{"BGM", 0.0f};         // music volume (mixer "BGM", dB)
inline constexpr FloatKey SE{"SE", 0.0f};           // effect volume (mixer "SE", dB)
inline constexpr IntKey Story{"Story", 0};          // episodes unlocked, 0..10
inline constexpr IntKey Zikan{"Zikan", 0};          // play time in minutes
inline constexpr TextKey zikan{"zikan"};            // ranking record id
}  // namespace keys

// The table as data, for tests and tools.
struct KeyInfo {
  std::string_view name;
  ProgressStore::Type type;
  double fallback;  // for text keys: unused (no text)
};
constexpr KeyInfo Info(IntKey k) { return {k.name, ProgressStore::Type::Int, static_cast<double>(k.fallback)}; }
constexpr KeyInfo Info(FloatKey k) { return {k.name, ProgressStore::Type::Float, static_cast<double>(k.fallback)}; }
constexpr KeyInfo Info(TextKey k) { return {k.name, ProgressStore::Type::Text, 0.0}; }
// "PlusShizuku2" appears once, with the stage screen's default.
inline constexpr std::array<KeyInfo, 16> kAllKeys{{
    Info(keys::NowShizuku), Info(keys::NowShizuku2), Info(keys::Botoru), Info(keys::ByoShizuku),
    Info(keys::PlusShizuku), Info(keys::Yosei), Info(keys::Doga), Info(keys::Botoru2), Info(keys::Push2),
    Info(keys::PlusShizuku2OnStage), Info(keys::BGMSelect), Info(keys::BGM), Info(keys::SE), Info(keys::Story),
    Info(keys::Zikan), Info(keys::zikan),
}};

inline int Read(const ProgressStore& store, IntKey key) { return store.GetInt(key.name, key.fallback); }
inline float Read(const ProgressStore& store, FloatKey key) { return store.GetFloat(key.name, key.fallback); }
inline std::string Read(const ProgressStore& store, TextKey key) { return store.GetText(key.name, {}); }
inline void Write(ProgressStore& store, IntKey key, int value) { store.SetInt(key.name, value); }
inline void Write(ProgressStore& store, FloatKey key, float value) { store.SetFloat(key.name, value); }
inline void Write(ProgressStore& store, TextKey key, std::string value) { store.SetText(key.name, std::move(value)); }

}  // namespace ame

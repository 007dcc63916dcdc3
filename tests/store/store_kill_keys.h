// The 16 keys the crash test's child writes in every save, all derived from one counter,
// so that a reader can tell whether what it finds came from one single save.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "platform/store/progress_store.h"

namespace ame::store_test {

inline uint32_t KillMix(uint32_t counter, uint32_t salt) {
  uint32_t x = counter * 0x9E3779B1u ^ (salt * 0x85EBCA77u + 0x165667B1u);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return x;
}

inline std::string KillIntKey(int k) { return "int." + std::to_string(k); }
inline std::string KillFloatKey(int k) { return "float." + std::to_string(k); }
inline std::string KillTextKey(int k) { return "text." + std::to_string(k); }

inline int KillInt(uint32_t counter, int k) { return static_cast<int32_t>(KillMix(counter, k)); }
// Any 32-bit pattern, NaNs with payloads included: floats must come back bit for bit.
inline uint32_t KillFloatBits(uint32_t counter, int k) { return KillMix(counter, 10 + k); }
inline std::string KillText(uint32_t counter, int k) {
  std::string text = std::to_string(counter) + ":";
  uint32_t rain = KillMix(counter, 20 + k) % 64;
  if (k == 5 && counter % 50 == 0) rain = 7000;  // now and then a value spills over a page
  for (uint32_t i = 0; i < rain; ++i) text += "雨";
  return text;
}

inline void WriteKillRound(ProgressStore& store, uint32_t counter) {
  store.SetInt("count", static_cast<int>(counter));
  for (int k = 1; k <= 5; ++k) {
    store.SetInt(KillIntKey(k), KillInt(counter, k));
    store.SetFloat(KillFloatKey(k), std::bit_cast<float>(KillFloatBits(counter, k)));
    store.SetText(KillTextKey(k), KillText(counter, k));
  }
}

// Reads the round in `store` into `counter` (0 for an empty store). Returns what is
// inconsistent, or an empty string when all 16 keys agree on one counter.
inline std::string CheckKillRound(const ProgressStore& store, uint32_t* counter) {
  using Type = ProgressStore::Type;
  if (!store.Has("count")) {
    *counter = 0;
    for (int k = 1; k <= 5; ++k)
      for (const std::string& key : {KillIntKey(k), KillFloatKey(k), KillTextKey(k)})
        if (store.Has(key)) return key + " present without count";
    return {};
  }
  if (store.TypeOf("count") != Type::Int) return "count has the wrong type";
  const uint32_t c = static_cast<uint32_t>(store.GetInt("count", 0));
  *counter = c;
  const std::string at = " (count " + std::to_string(c) + ")";
  for (int k = 1; k <= 5; ++k) {
    if (store.TypeOf(KillIntKey(k)) != Type::Int || store.GetInt(KillIntKey(k), 0) != KillInt(c, k))
      return KillIntKey(k) + " is from another save" + at;
    if (store.TypeOf(KillFloatKey(k)) != Type::Float ||
        std::bit_cast<uint32_t>(store.GetFloat(KillFloatKey(k), 0.0f)) != KillFloatBits(c, k))
      return KillFloatKey(k) + " is from another save" + at;
    if (store.TypeOf(KillTextKey(k)) != Type::Text || store.GetText(KillTextKey(k)) != KillText(c, k))
      return KillTextKey(k) + " is from another save" + at;
  }
  return {};
}

}  // namespace ame::store_test

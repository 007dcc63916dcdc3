// Pixel arithmetic for the software compositor. Every buffer is 32-bit ARGB, row after
// row; pictures are kept with premultiplied alpha, so "over" is one multiply per channel.
// Two channels are worked on at once in one 32-bit word (0x00RR00BB and 0x00AA00GG).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ame::pixels {

// Both 8-bit lanes of `pair` (0x00XX00YY) times k / 255, rounded.
inline uint32_t ScalePair(uint32_t pair, uint32_t k) {
  uint32_t t = pair * k + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// All four channels times k / 255 (k in 0..255).
inline uint32_t Scale(uint32_t p, uint32_t k) {
  return ScalePair(p & 0x00FF00FFu, k) | (ScalePair((p >> 8) & 0x00FF00FFu, k) << 8);
}

inline uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128u;
  return (t + (t >> 8)) >> 8;
}

// Premultiplied `s` over `d`.
inline uint32_t Over(uint32_t s, uint32_t d) { return s + Scale(d, 255u - (s >> 24)); }

// Straight-alpha ARGB to premultiplied.
inline uint32_t Premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255u) return p;
  return (a << 24) | (Scale(p, a) & 0x00FFFFFFu);
}

// A tint as it multiplies a premultiplied pixel: colour channels by r·a, g·a, b·a and the
// alpha channel by a (all in 0..255).
struct Tint {
  uint32_t r = 255, g = 255, b = 255, a = 255;
  bool white() const { return r == 255 && g == 255 && b == 255; }
  bool identity() const { return white() && a == 255; }
};

inline uint32_t Apply(const Tint& t, uint32_t p) {
  if (t.white()) return Scale(p, t.a);
  const uint32_t a = Mul255(p >> 24, t.a);
  const uint32_t r = Mul255(Mul255((p >> 16) & 0xFFu, t.r), t.a);
  const uint32_t g = Mul255(Mul255((p >> 8) & 0xFFu, t.g), t.a);
  const uint32_t b = Mul255(Mul255(p & 0xFFu, t.b), t.a);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Opaque pixels as they are. Rain streaks are a few pixels wide: a plain loop beats a call.
inline void CopyRow(uint32_t* d, const uint32_t* s, int n) {
  if (n > 16) {
    __builtin_memcpy(d, s, static_cast<size_t>(n) * 4);
    return;
  }
  for (int i = 0; i < n; ++i) d[i] = s[i];
}

// One row of a premultiplied picture over the frame.
inline void BlendRow(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t a = p >> 24;
    if (a == 255u) d[i] = p;
    else if (a != 0u) d[i] = Over(p, d[i]);
  }
}

inline void BlendRowTinted(uint32_t* d, const uint32_t* s, int n, const Tint& t) {
  for (int i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    if ((p >> 24) == 0u) continue;
    d[i] = Over(Apply(t, p), d[i]);
  }
}

// A premultiplied colour over a run of the frame.
inline void FillRow(uint32_t* d, uint32_t c, int n) {
  if ((c >> 24) == 255u) {
    for (int i = 0; i < n; ++i) d[i] = c;
    return;
  }
  const uint32_t keep = 255u - (c >> 24);
  for (int i = 0; i < n; ++i) d[i] = c + Scale(d[i], keep);
}

// An opaque colour (0xFFRRGGBB) laid over the frame through 8-bit coverage times `alpha`.
inline void CoverRow(uint32_t* d, const uint8_t* coverage, int n, uint32_t opaque, uint32_t alpha) {
  for (int i = 0; i < n; ++i) {
    const uint32_t k = alpha == 255u ? coverage[i] : Mul255(coverage[i], alpha);
    if (k == 255u) d[i] = opaque;
    else if (k != 0u) d[i] = Over(Scale(opaque, k), d[i]);
  }
}

}  // namespace ame::pixels

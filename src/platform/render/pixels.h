// Pixel arithmetic for the software compositor. Every buffer is 32-bit ARGB, row after
// row; pictures are kept with premultiplied alpha, so "over" is one multiply per channel.
// Two channels are worked on at once in one 32-bit word (0x00RR00BB and 0x00AA00GG).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Four pixels at once, with the same rounding as the one-pixel forms above: each 8-bit
// channel is widened to 16 bits, multiplied, and divided by 255 as (t + t / 256) / 256.
namespace simd {

inline __m128i Div255(__m128i t) {
  t = _mm_add_epi16(t, _mm_set1_epi16(0x80));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Every channel of two pixels (widened) times its factor / 255.
inline __m128i Mul16(__m128i wide, __m128i factors) { return Div255(_mm_mullo_epi16(wide, factors)); }

// 255 - alpha of each of four pixels, repeated over its channels, as two widened halves.
inline void InverseAlpha(__m128i s, __m128i* lo, __m128i* hi) {
  __m128i a = _mm_srli_epi32(s, 24);
  a = _mm_sub_epi32(_mm_set1_epi32(255), a);
  a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // two 16-bit lanes per pixel
  *lo = _mm_unpacklo_epi32(a, a);
  *hi = _mm_unpackhi_epi32(a, a);
}

// Premultiplied s over d, four pixels.
inline __m128i Over4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  __m128i inv_lo, inv_hi;
  InverseAlpha(s, &inv_lo, &inv_hi);
  const __m128i lo = Mul16(_mm_unpacklo_epi8(d, zero), inv_lo);
  const __m128i hi = Mul16(_mm_unpackhi_epi8(d, zero), inv_hi);
  return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}

// Four pixels, each channel times constant factors (widened: b, g, r, a, b, g, r, a).
inline __m128i Scale4(__m128i p, __m128i factors) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = Mul16(_mm_unpacklo_epi8(p, zero), factors);
  const __m128i hi = Mul16(_mm_unpackhi_epi8(p, zero), factors);
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Bit i set when pixel i has alpha 0 / 255.
inline int AlphaIs(__m128i s, int value) {
  const __m128i a = _mm_srli_epi32(s, 24);
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, _mm_set1_epi32(value))));
}

}  // namespace simd
#endif

// Opaque pixels as they are. Rain streaks are a few pixels wide: instead of a call or a
// loop, a short row is two moves of 16 or 8 bytes that may overlap, which together cover
// exactly the n pixels (the source and the frame never share memory).
inline void CopyRow(uint32_t* d, const uint32_t* s, int n) {
  if (n > 16) {
    __builtin_memcpy(d, s, static_cast<size_t>(n) * 4);
    return;
  }
  if (n >= 4) {
    for (int i = 0; i + 4 < n; i += 4) __builtin_memcpy(d + i, s + i, 16);
    __builtin_memcpy(d + n - 4, s + n - 4, 16);
  } else if (n >= 2) {
    __builtin_memcpy(d, s, 8);
    __builtin_memcpy(d + n - 2, s + n - 2, 8);
  } else if (n == 1) {
    d[0] = s[0];
  }
}

// One row of a premultiplied picture over the frame.
inline void BlendRow(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i p = simd::Load(s + i);
    if (simd::AlphaIs(p, 0) == 0xF) continue;
    if (simd::AlphaIs(p, 255) == 0xF) simd::Store(d + i, p);
    else simd::Store(d + i, simd::Over4(p, simd::Load(d + i)));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t a = p >> 24;
    if (a == 255u) d[i] = p;
    else if (a != 0u) d[i] = Over(p, d[i]);
  }
}

inline void BlendRowTinted(uint32_t* d, const uint32_t* s, int n, const Tint& t) {
  int i = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    // Four at a time. The alpha-only tint (the rain) is one scale; a colour tint (the
    // locked cards) is rounded twice per channel as in Apply: by its colour (the alpha
    // channel by 255, which keeps it), then every channel by its alpha.
    const __m128i by_alpha = _mm_set1_epi16(static_cast<short>(t.a));
    if (t.white()) {
      for (; i + 4 <= n; i += 4) {
        const __m128i p = simd::Load(s + i);
        if (simd::AlphaIs(p, 0) == 0xF) continue;
        simd::Store(d + i, simd::Over4(simd::Scale4(p, by_alpha), simd::Load(d + i)));
      }
    } else {
      const __m128i by_colour = _mm_setr_epi16(static_cast<short>(t.b), static_cast<short>(t.g), static_cast<short>(t.r),
                                               255, static_cast<short>(t.b), static_cast<short>(t.g),
                                               static_cast<short>(t.r), 255);
      for (; i + 4 <= n; i += 4) {
        const __m128i p = simd::Load(s + i);
        if (simd::AlphaIs(p, 0) == 0xF) continue;
        const __m128i tinted = simd::Scale4(simd::Scale4(p, by_colour), by_alpha);
        simd::Store(d + i, simd::Over4(tinted, simd::Load(d + i)));
      }
    }
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = s[i];
    if ((p >> 24) == 0u) continue;
    d[i] = Over(Apply(t, p), d[i]);
  }
}

#if defined(__SSE2__)
namespace simd {
// A row blended four at a time by a caller that may read 3 pixels past n in `s` and read
// and write 3 past n in `d` (pixels of the same picture and frame): the last 1 to 3
// pixels too, with the source lanes past n taken as clear, so that "over" leaves those
// pixels of the frame exactly as they were. `source` makes each four ready to lay over.
template <class Source>
inline void BlendFoursWithRoom(uint32_t* d, const uint32_t* s, int n, Source source) {
  const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
  for (int i = 0; i < n; i += 4) {
    __m128i p = Load(s + i);
    if (n - i < 4) p = _mm_and_si128(p, _mm_cmpgt_epi32(_mm_set1_epi32(n - i), lanes));
    if (AlphaIs(p, 0) == 0xF) continue;
    Store(d + i, Over4(source(p), Load(d + i)));
  }
}
}  // namespace simd
#endif

// BlendRowTinted with 3 pixels of room after the row in both buffers (see
// BlendFoursWithRoom). A rain streak's rows are 3 to 7 pixels.
inline void BlendRowTintedSlack(uint32_t* d, const uint32_t* s, int n, const Tint& t) {
#if defined(__SSE2__)
  if (t.white()) {
    const __m128i by_alpha = _mm_set1_epi16(static_cast<short>(t.a));
    simd::BlendFoursWithRoom(d, s, n, [&](__m128i p) { return simd::Scale4(p, by_alpha); });
    return;
  }
#endif
  BlendRowTinted(d, s, n, t);
}

// BlendRow with the same room after the row.
inline void BlendRowSlack(uint32_t* d, const uint32_t* s, int n) {
#if defined(__SSE2__)
  simd::BlendFoursWithRoom(d, s, n, [](__m128i p) { return p; });
#else
  BlendRow(d, s, n);
#endif
}

// A translucent colour (premultiplied) over a row of `s`, into `d` (which may be `s`): a
// fade's veil over the frame kept under it is one pass, not a copy and a blend.
inline void FillRowOver(uint32_t* d, const uint32_t* s, uint32_t c, int n) {
  const uint32_t keep = 255u - (c >> 24);
  int i = 0;
#if defined(__SSE2__)
  const __m128i colour = _mm_set1_epi32(static_cast<int>(c));
  const __m128i f = _mm_set1_epi16(static_cast<short>(keep));
  for (; i + 4 <= n; i += 4) simd::Store(d + i, _mm_add_epi8(colour, simd::Scale4(simd::Load(s + i), f)));
#endif
  for (; i < n; ++i) d[i] = c + Scale(s[i], keep);
}

// A premultiplied colour over a run of the frame.
inline void FillRow(uint32_t* d, uint32_t c, int n) {
  if ((c >> 24) == 255u) {
    for (int i = 0; i < n; ++i) d[i] = c;
    return;
  }
  FillRowOver(d, d, c, n);
}

// An opaque colour (0xFFRRGGBB) laid over the frame through 8-bit coverage times `alpha`.
inline void CoverRow(uint32_t* d, const uint8_t* coverage, int n, uint32_t opaque, uint32_t alpha) {
  int i = 0;
#if defined(__SSE2__)
  // Four at a time: the colour times each pixel's coverage (and the alpha), over the frame.
  // Coverage 255 gives the colour itself and 0 the frame as it was, as in the one-pixel form.
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(opaque)), zero);
  const __m128i by_alpha = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i solid = _mm_set1_epi32(static_cast<int>(opaque));
  for (; i + 4 <= n; i += 4) {
    uint32_t four;
    __builtin_memcpy(&four, coverage + i, 4);
    if (four == 0u) continue;
    if (four == 0xFFFFFFFFu && alpha == 255u) {
      simd::Store(d + i, solid);
      continue;
    }
    __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
    if (alpha != 255u) k = simd::Mul16(k, by_alpha);
    const __m128i pairs = _mm_unpacklo_epi16(k, k);  // k0 k0 k1 k1 k2 k2 k3 k3
    const __m128i s = _mm_packus_epi16(simd::Mul16(colour, _mm_unpacklo_epi32(pairs, pairs)),
                                       simd::Mul16(colour, _mm_unpackhi_epi32(pairs, pairs)));
    simd::Store(d + i, simd::Over4(s, simd::Load(d + i)));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t k = alpha == 255u ? coverage[i] : Mul255(coverage[i], alpha);
    if (k == 255u) d[i] = opaque;
    else if (k != 0u) d[i] = Over(Scale(opaque, k), d[i]);
  }
}

}  // namespace ame::pixels

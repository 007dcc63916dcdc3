// The compositor's pixel rows: the four-at-a-time paths give exactly what the one-pixel
// arithmetic gives, for every length (the tail after the last group of four included); and
// the draw list's rounding of window coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/render/pixels.h"
#include "platform/render/screen_mapping.h"

namespace ame::pixels {
namespace {

std::vector<uint32_t> RandomPremultiplied(std::mt19937& random, int n) {
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3);
  std::vector<uint32_t> out(static_cast<size_t>(n));
  for (uint32_t& p : out) {
    // Runs of clear and opaque pixels as well as partial ones, as pictures have.
    const int k = kind(random);
    const uint32_t a = k == 0 ? 0u : k == 1 ? 255u : static_cast<uint32_t>(byte(random));
    const uint32_t straight = (a << 24) | static_cast<uint32_t>(byte(random)) << 16 |
                              static_cast<uint32_t>(byte(random)) << 8 | static_cast<uint32_t>(byte(random));
    p = Premultiply(straight);
  }
  return out;
}

std::vector<uint32_t> RandomOpaque(std::mt19937& random, int n) {
  std::vector<uint32_t> out = RandomPremultiplied(random, n);
  for (uint32_t& p : out) p |= 0xFF000000u;
  return out;
}

TEST(PixelsTest, RowsMatchTheOnePixelArithmetic) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n <= 37; ++n) {
    for (int round = 0; round < 20; ++round) {
      const std::vector<uint32_t> src = RandomPremultiplied(random, n);
      const std::vector<uint32_t> dst = RandomOpaque(random, n);
      const uint32_t alpha = static_cast<uint32_t>(byte(random));

      std::vector<uint32_t> got = dst;
      BlendRow(got.data(), src.data(), n);
      for (int i = 0; i < n; ++i) {
        const uint32_t a = src[i] >> 24;
        const uint32_t want = a == 255 ? src[i] : a == 0 ? dst[i] : Over(src[i], dst[i]);
        ASSERT_EQ(got[i], want) << "BlendRow n=" << n << " i=" << i;
      }

      // An alpha-only tint (the rain), a colour tint opaque and faded (the locked cards).
      const Tint tints[] = {{255, 255, 255, alpha},
                            {static_cast<uint32_t>(byte(random)), static_cast<uint32_t>(byte(random)), 224, 255},
                            {199, 209, static_cast<uint32_t>(byte(random)), alpha}};
      for (const Tint& tint : tints) {
        got = dst;
        BlendRowTinted(got.data(), src.data(), n, tint);
        for (int i = 0; i < n; ++i) {
          const uint32_t want = (src[i] >> 24) == 0 ? dst[i] : Over(Apply(tint, src[i]), dst[i]);
          ASSERT_EQ(got[i], want) << "BlendRowTinted n=" << n << " i=" << i << " tint " << tint.r << " " << tint.g
                                  << " " << tint.b << " " << tint.a;
        }
      }

      // With three pixels of room after the row, on both sides: the same pixels, and the
      // frame's pixels past the row untouched.
      const std::vector<uint32_t> src_room = RandomPremultiplied(random, n + 3);
      const std::vector<uint32_t> dst_room = RandomOpaque(random, n + 3);
      for (const Tint& tint : tints) {
        got = dst_room;
        BlendRowTintedSlack(got.data(), src_room.data(), n, tint);
        for (int i = 0; i < n + 3; ++i) {
          const uint32_t p = src_room[static_cast<size_t>(i)], d = dst_room[static_cast<size_t>(i)];
          const uint32_t want = i >= n || (p >> 24) == 0 ? d : Over(Apply(tint, p), d);
          ASSERT_EQ(got[static_cast<size_t>(i)], want) << "BlendRowTintedSlack n=" << n << " i=" << i;
        }
      }

      // A picture faded once at the tint's opacity, then blended plainly: the pixels of the
      // tinted blend, and the frame past the row untouched.
      std::vector<uint32_t> faded(src_room.size());
      for (size_t i = 0; i < faded.size(); ++i) faded[i] = Scale(src_room[i], alpha);
      got = dst_room;
      BlendRowSlack(got.data(), faded.data(), n);
      std::vector<uint32_t> tinted = dst_room;
      BlendRowTintedSlack(tinted.data(), src_room.data(), n, tints[0]);
      ASSERT_EQ(got, tinted) << "BlendRowSlack n=" << n;

      // Opaque rows copied: exactly the n pixels, for the short rows' overlapping moves.
      got = dst_room;
      CopyRow(got.data(), src_room.data(), n);
      for (int i = 0; i < n + 3; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], (i < n ? src_room : dst_room)[static_cast<size_t>(i)])
            << "CopyRow n=" << n << " i=" << i;

      const uint32_t colour = Premultiply((alpha << 24) | 0x336699u);
      got = dst;
      FillRow(got.data(), colour, n);
      for (int i = 0; i < n; ++i) {
        const uint32_t want = alpha == 255 ? colour : colour + Scale(dst[i], 255 - alpha);
        ASSERT_EQ(got[i], want) << "FillRow n=" << n << " i=" << i;
      }
      // A veil over a kept row, into another: the same pixels as a copy with FillRow over it.
      if (alpha < 255) {
        got = dst_room;
        FillRowOver(got.data(), src_room.data(), colour, n);
        for (int i = 0; i < n + 3; ++i) {
          const uint32_t want = i < n ? colour + Scale(src_room[static_cast<size_t>(i)], 255 - alpha)
                                      : dst_room[static_cast<size_t>(i)];
          ASSERT_EQ(got[static_cast<size_t>(i)], want) << "FillRowOver n=" << n << " i=" << i;
        }
      }

      // A glyph's coverage: runs of none and of all (its inside) between edges, in a colour at
      // full opacity and fading.
      std::vector<uint8_t> coverage(static_cast<size_t>(n));
      for (uint8_t& c : coverage) {
        const int pick = byte(random);
        c = static_cast<uint8_t>(pick < 90 ? 0 : pick < 180 ? 255 : byte(random));
      }
      const uint32_t ink = 0xFF000000u | (static_cast<uint32_t>(byte(random)) << 8) | 0x2040C0u;
      for (uint32_t fade : {255u, alpha}) {
        got = dst;
        CoverRow(got.data(), coverage.data(), n, ink, fade);
        for (int i = 0; i < n; ++i) {
          const uint32_t k = fade == 255 ? coverage[static_cast<size_t>(i)] : Mul255(coverage[static_cast<size_t>(i)], fade);
          const uint32_t want = k == 255 ? ink : k == 0 ? dst[i] : Over(Scale(ink, k), dst[i]);
          ASSERT_EQ(got[i], want) << "CoverRow n=" << n << " i=" << i << " alpha " << fade;
        }
      }
    }
  }
}

TEST(PixelsTest, OverKeepsTheFrameOpaqueAndHalfCoverageMeetsHalfway) {
  // White at half coverage over black is mid grey; nothing ever carries into the next channel.
  EXPECT_EQ(Over(Premultiply(0x80FFFFFFu), 0xFF000000u), 0xFF808080u);
  for (uint32_t a = 0; a <= 255; ++a) {
    const uint32_t s = Premultiply((a << 24) | 0xFFFFFFu);
    const uint32_t out = Over(s, 0xFFFFFFFFu);
    EXPECT_EQ(out, 0xFFFFFFFFu) << a;
  }
}

TEST(PixelsTest, RoundToPixelIsLroundForWindowCoordinates) {
  // Halves both ways, the float just below a half, and where floats stop having fractions.
  const float nearly_half = std::nextafter(0.5f, 0.0f);
  for (float v : {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, nearly_half, -nearly_half, 0.49999997f,
                  1.4999999f, 8388607.5f, -8388607.5f, 8388608.0f, 16777217.0f, 1e6f + 0.5f, 2147483520.0f,
                  -2147483520.0f, std::numeric_limits<float>::denorm_min()})
    EXPECT_EQ(ame::RoundToPixel(v), std::lround(v)) << v;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-5000.0f, 5000.0f);
  for (int i = 0; i < 100000; ++i) {
    const float v = coordinate(random);
    ASSERT_EQ(ame::RoundToPixel(v), std::lround(v)) << v;
  }
  for (int q = -40000; q <= 40000; ++q) {  // every quarter pixel, as scaled layouts give
    const float v = static_cast<float>(q) * 0.25f;
    ASSERT_EQ(ame::RoundToPixel(v), std::lround(v)) << v;
  }
}

}  // namespace
}  // namespace ame::pixels

// The game's draws (rain, fairy and video places, tracks, poses) come from one seeded
// source; a seed must draw the same on the desktop and in the browser build.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "platform/services/services.h"

namespace ame {
namespace {

// The first draws of the six prompt places for two seeds, as every build must make them.
TEST(RandomTest, ASeedDrawsTheSamePlacesInEveryBuild) {
  struct Case {
    uint32_t seed;
    std::vector<int> places;
  };
  const Case cases[] = {
      {1, {3, 6, 5, 6, 1, 1, 2, 6, 1, 2, 1, 3}},
      {3, {4, 1, 5, 6, 2, 1, 4, 4, 6, 3, 6, 1}},
  };
  for (const Case& c : cases) {
    Random random(c.seed);
    std::vector<int> drawn;
    for (size_t i = 0; i < c.places.size(); ++i) drawn.push_back(random.Range(1, 7));
    EXPECT_EQ(drawn, c.places) << "seed " << c.seed;
  }
}

TEST(RandomTest, DrawsStayInsideTheirRangeAndReachBothEnds) {
  Random random(7);
  for (auto [lo, hi] : {std::pair{1, 3}, {1, 11}, {-5, 5}, {0, 2147483647}}) {
    int seen_lo = hi, seen_hi = lo;
    for (int i = 0; i < 20000; ++i) {
      const int v = random.Range(lo, hi);
      ASSERT_GE(v, lo);
      ASSERT_LT(v, hi);
      seen_lo = std::min(seen_lo, v);
      seen_hi = std::max(seen_hi, v);
    }
    if (hi - lo < 100) {
      EXPECT_EQ(seen_lo, lo);
      EXPECT_EQ(seen_hi, hi - 1);
    }
  }
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(4, 2), 4);
}

#ifdef __GLIBCXX__
// On the desktop the draws are those the game always made with libstdc++'s distribution,
// so saved seeds, scenarios and benchmarks keep their rain and places.
TEST(RandomTest, TheDesktopKeepsTheDrawsOfTheStandardDistribution) {
  for (auto [lo, hi] : {std::pair{1, 3}, {1, 6}, {1, 7}, {1, 11}, {0, 1000003}, {-2147483647, 2147483647}}) {
    Random ours(42);
    std::mt19937 engine(42);
    std::uniform_int_distribution<int> standard(lo, hi - 1);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(ours.Range(lo, hi), standard(engine)) << lo << ".." << hi << " draw " << i;
  }
}
#endif

}  // namespace
}  // namespace ame

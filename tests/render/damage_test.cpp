// Which rectangles a frame repaints: steps that moved, changed, came or went.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "platform/render/damage.h"

namespace ame {
namespace {

// Tests FindDamage, which compares the step summaries of two frames and yields either a list of
// rectangles or the flag `everything`. Fixed cases check the list from both sides: it must cover
// each changed place, yet stay under an area limit. Further tests force the flag, then check
// random frames for clipping, overlap and coverage.
const SDL_Rect kWindow{0, 0, 540, 960};

// The key pairs a step with itself across frames and the signature stands for its content. With
// the default, two steps differ only by key and bounds; passing 2 models a change in place.
StepSummary Step(uint64_t key, SDL_Rect bounds, uint64_t signature = 1) { return {key, bounds, signature}; }

// Overlapping rectangles count twice, so overlap also uses up a case's area limit.
int64_t Area(const std::vector<SDL_Rect>& rects) {
  int64_t a = 0;
  for (const SDL_Rect& r : rects) a += static_cast<int64_t>(r.w) * r.h;
  return a;
}

// Goes pixel by pixel because several rectangles may cover `inner` only jointly.
bool Inside(const SDL_Rect& inner, const std::vector<SDL_Rect>& rects) {
  // Every pixel of `inner` lies in one of the rectangles.
  for (int y = inner.y; y < inner.y + inner.h; ++y)
    for (int x = inner.x; x < inner.x + inner.w; ++x) {
      bool found = false;
      for (const SDL_Rect& r : rects) found = found || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
      if (!found) return false;
    }
  return true;
}

TEST(DamageTest, OnlyWhatMovedChangedCameOrWentIsRepainted) {
  const std::vector<StepSummary> before = {Step(1, {0, 0, 540, 960}), Step(2, {100, 100, 5, 40}),
                                           Step(3, {300, 500, 60, 20}), Step(4, {10, 10, 50, 50})};
  struct Case {
    const char* what;
    std::vector<StepSummary> after;
    std::vector<SDL_Rect> must_cover;
    int64_t max_area;
  };
  const std::vector<Case> cases = {
      {"nothing changed", before, {}, 0},
      {"a drop fell", {before[0], Step(2, {102, 112, 5, 40}), before[2], before[3]},
       {{100, 100, 5, 40}, {102, 112, 5, 40}}, 7 * 52},
      {"a label's text changed in place", {before[0], before[1], Step(3, {300, 500, 60, 20}, 2), before[3]},
       {{300, 500, 60, 20}}, 60 * 20},
      {"a step went away", {before[0], before[1], before[2]}, {{10, 10, 50, 50}}, 50 * 50},
      {"a step came", {before[0], before[1], before[2], before[3], Step(5, {200, 200, 30, 30})},
       {{200, 200, 30, 30}}, 30 * 30},
      {"a step jumped far", {before[0], before[1], Step(3, {20, 900, 60, 20}), before[3]},
       {{300, 500, 60, 20}, {20, 900, 60, 20}}, 2 * 60 * 20},
      {"one drop left and another came", {before[0], Step(6, {400, 0, 5, 40}), before[2], before[3]},
       {{100, 100, 5, 40}, {400, 0, 5, 40}}, 2 * 5 * 40},
  };
  for (const Case& c : cases) {
    const Damage d = FindDamage(before, c.after, kWindow);
    EXPECT_FALSE(d.everything) << c.what;
    for (const SDL_Rect& r : c.must_cover) EXPECT_TRUE(Inside(r, d.rects)) << c.what;
    EXPECT_LE(Area(d.rects), c.max_area) << c.what;
  }
}

TEST(DamageTest, ReorderedStepsManyChangesOrMostOfTheWindowRepaintEverything) {
  // Two steps that trade places across many others: their shared pixels may change.
  std::vector<StepSummary> before = {Step(1, {0, 0, 100, 100})};
  for (uint64_t k = 0; k < 12; ++k) before.push_back(Step(10 + k, {200, static_cast<int>(k) * 10, 5, 5}));
  before.push_back(Step(2, {50, 50, 100, 100}));
  std::vector<StepSummary> reordered = before;
  std::swap(reordered.front(), reordered.back());
  EXPECT_TRUE(FindDamage(before, reordered, kWindow).everything) << "order changed";
  // Two neighbours that swap: one of them is taken as gone and come again, which repaints
  // the pixels they share, and no more than their rectangles.
  const std::vector<StepSummary> pair = {Step(1, {0, 0, 100, 100}), Step(2, {50, 50, 100, 100})};
  const Damage swapped = FindDamage(pair, {pair[1], pair[0]}, kWindow);
  if (!swapped.everything) {
    EXPECT_TRUE(Inside({50, 50, 50, 50}, swapped.rects)) << "neighbours swapped";
    EXPECT_LE(Area(swapped.rects), 150 * 150) << "neighbours swapped";
  }

  EXPECT_TRUE(FindDamage({}, {Step(1, {0, 0, 540, 700})}, kWindow).everything) << "most of the window";

  std::vector<StepSummary> many_before, many_after;
  for (uint64_t i = 0; i < 400; ++i) {
    const int x = static_cast<int>(i % 20) * 27, y = static_cast<int>(i / 20) * 48;
    many_before.push_back(Step(i, {x, y, 3, 3}));
    many_after.push_back(Step(i, {x + 10, y + 20, 3, 3}));
  }
  EXPECT_TRUE(FindDamage(many_before, many_after, kWindow).everything) << "hundreds of rectangles";
}

TEST(DamageTest, DropsLeavingAndAPanelComingMarkOnlyTheirOwnRectangles) {
  // The rain's frames: of 130 drops a few leave the window (their steps end) while the rest
  // stay put; then a panel of more steps than a glance ahead covers appears over them.
  std::vector<StepSummary> before = {Step(1, {0, 0, 540, 960})};
  for (uint64_t k = 0; k < 130; ++k)
    before.push_back(Step(100 + k, {static_cast<int>(k * 4) % 540, static_cast<int>(k * 7) % 900, 4, 50}));
  before.push_back(Step(2, {20, 20, 200, 40}));
  std::vector<StepSummary> after;
  std::vector<SDL_Rect> must_cover;
  for (const StepSummary& s : before) {
    const bool leaves = s.key == 103 || s.key == 150 || s.key == 151 || s.key == 229;
    if (leaves) must_cover.push_back(s.bounds);
    else after.push_back(s);
    if (s.key == 180)
      for (uint64_t p = 0; p < 20; ++p) {
        after.push_back(Step(500 + p, {100 + static_cast<int>(p) * 10, 600, 10, 30}));
        must_cover.push_back(after.back().bounds);
      }
  }
  const Damage d = FindDamage(before, after, kWindow);
  ASSERT_FALSE(d.everything);
  for (const SDL_Rect& r : must_cover) EXPECT_TRUE(Inside(r, d.rects));
  EXPECT_LE(Area(d.rects), 4 * 4 * 50 + 20 * 10 * 30);
}

// The plainest merging: any two that overlap become their union, until none do. Its result
// does not depend on the order of the merges (a union only ever grows), so the renderer's
// faster merging must come to the same rectangles.
std::vector<SDL_Rect> MergedOneByOne(std::vector<SDL_Rect> rects) {
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = 0; j < rects.size(); ++j) {
      if (i == j || !RectsOverlap(rects[i], rects[j])) continue;
      rects[std::min(i, j)] = RectUnion(rects[i], rects[j]);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
      i = SIZE_MAX;  // from the start again
      break;
    }
  return rects;
}

std::vector<std::tuple<int, int, int, int>> Sorted(const std::vector<SDL_Rect>& rects) {
  std::vector<std::tuple<int, int, int, int>> out;
  for (const SDL_Rect& r : rects) out.emplace_back(r.y, r.x, r.w, r.h);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DamageTest, OverlappingRectanglesBecomeTheirUnionsAndNoMore) {
  struct Case {
    const char* what;
    std::vector<SDL_Rect> came;  // steps new in this frame, one rectangle each
  };
  std::vector<Case> cases = {
      {"apart", {{0, 0, 10, 10}, {20, 0, 10, 10}, {0, 20, 10, 10}}},
      {"a chain", {{0, 0, 10, 10}, {5, 5, 10, 10}, {12, 12, 10, 10}, {100, 100, 5, 5}}},
      // The third meets only the second; their union then reaches back to the first, which
      // starts higher and ends above the third's top.
      {"a union meets one passed", {{0, 0, 10, 10}, {20, 5, 10, 45}, {5, 15, 20, 5}}},
      {"a tall one far above", {{0, 0, 5, 300}, {50, 100, 10, 10}, {3, 290, 50, 5}, {40, 250, 20, 20}}},
      {"edges touch but do not overlap", {{0, 0, 10, 10}, {10, 0, 10, 10}, {0, 10, 10, 10}}},
  };
  // And random rain over a window: hundreds of narrow streaks, many overlapping.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> x(-10, 540), y(-40, 960), w(3, 9), h(20, 70);
  for (int round = 0; round < 20; ++round) {
    Case c{"random rain", {}};
    for (int k = 0; k < 200; ++k) c.came.push_back({x(random), y(random), w(random), h(random)});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    std::vector<StepSummary> after;
    std::vector<SDL_Rect> clipped;
    for (const SDL_Rect& r : c.came) {
      after.push_back(Step(after.size() + 1, r));
      SDL_Rect in;
      if (ClipRect(r, kWindow, &in)) clipped.push_back(in);
    }
    const Damage d = FindDamage({}, after, kWindow);
    ASSERT_FALSE(d.everything) << c.what;
    EXPECT_EQ(Sorted(d.rects), Sorted(MergedOneByOne(clipped))) << c.what;
  }
}

StepSummary Opaque(uint64_t key, SDL_Rect bounds, uint64_t signature = 1) {
  StepSummary s = Step(key, bounds, signature);
  s.cover = bounds;
  return s;
}

TEST(DamageTest, WhatChangesUnderAnOpaqueStepThatStayedIsLeftOut) {
  // A banner across the top of the window (opaque, unchanged) over the background; rain
  // drops between the two in the painting order.
  const StepSummary ground = Opaque(1, {0, 0, 540, 960});
  const StepSummary banner = Opaque(2, {0, 0, 540, 80});
  struct Case {
    const char* what;
    std::vector<StepSummary> before, after;
    std::vector<SDL_Rect> want;  // the damage, exactly
  };
  const std::vector<Case> cases = {
      {"a drop falls wholly behind the banner",
       {ground, Step(10, {100, 10, 5, 40}), banner}, {ground, Step(10, {102, 25, 5, 40}), banner}, {}},
      {"a drop falls out from behind it: only the part below is painted",
       {ground, Step(10, {100, 50, 5, 40}), banner}, {ground, Step(10, {102, 65, 5, 40}), banner},
       {{100, 80, 7, 25}}},
      {"a drop goes and another comes behind it",
       {ground, Step(10, {100, 10, 5, 40}), banner}, {ground, Step(11, {300, 10, 5, 40}), banner}, {}},
      {"a drop over the banner is not hidden by it",
       {ground, banner, Step(10, {100, 10, 5, 40})}, {ground, banner, Step(10, {102, 25, 5, 40})},
       {{100, 10, 7, 55}}},
      {"a drop over the banner goes away",
       {ground, banner, Step(10, {100, 10, 5, 40})}, {ground, banner}, {{100, 10, 5, 40}}},
      {"the banner changed: all of the drop's rectangle, taken into the banner's",
       {ground, Step(10, {100, 50, 5, 40}), banner}, {ground, Step(10, {102, 65, 5, 40}), Opaque(2, {0, 0, 540, 80}, 9)},
       {{0, 0, 540, 105}}},
      {"a translucent banner hides nothing",
       {ground, Step(10, {100, 10, 5, 40}), Step(2, {0, 0, 540, 80})},
       {ground, Step(10, {102, 25, 5, 40}), Step(2, {0, 0, 540, 80})}, {{100, 10, 7, 55}}},
      {"a cover over the middle of a drop leaves it whole",
       {ground, Step(10, {100, 100, 5, 60}), Opaque(3, {0, 120, 540, 10})},
       {ground, Step(10, {100, 110, 5, 60}), Opaque(3, {0, 120, 540, 10})}, {{100, 100, 5, 70}}},
      {"a narrow cover across a drop's height cuts off its side",
       {ground, Step(10, {100, 100, 10, 20}), Opaque(3, {105, 0, 50, 960})},
       {ground, Step(10, {100, 100, 10, 20}, 2), Opaque(3, {105, 0, 50, 960})}, {{100, 100, 5, 20}}},
  };
  for (const Case& c : cases) {
    const Damage d = FindDamage(c.before, c.after, kWindow);
    ASSERT_FALSE(d.everything) << c.what;
    EXPECT_EQ(Sorted(d.rects), Sorted(c.want)) << c.what;
  }
}

TEST(DamageTest, RectanglesAreClippedToTheWindowAndNeverOverlap) {
  // Random rain: the rectangles must cover every changed step and share no pixel, since
  // the renderer paints each step once on each rectangle it meets.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(-20, 560), y(-60, 980), w(1, 40), h(1, 80), dy(0, 30);
  for (int round = 0; round < 50; ++round) {
    std::vector<StepSummary> before, after;
    for (uint64_t i = 0; i < 60; ++i) {
      const SDL_Rect r{x(random), y(random), w(random), h(random)};
      before.push_back(Step(i, r));
      after.push_back(Step(i, {r.x + 2, r.y + dy(random), r.w, r.h}));
    }
    const Damage d = FindDamage(before, after, kWindow);
    if (d.everything) continue;
    for (size_t i = 0; i < d.rects.size(); ++i) {
      const SDL_Rect& a = d.rects[i];
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= 540 && a.y + a.h <= 960 && a.w > 0 && a.h > 0);
      for (size_t j = i + 1; j < d.rects.size(); ++j) EXPECT_FALSE(RectsOverlap(a, d.rects[j])) << round;
    }
    for (size_t i = 0; i < after.size(); ++i) {
      if (before[i].bounds.y == after[i].bounds.y && before[i].bounds.x == after[i].bounds.x) continue;
      for (const SDL_Rect* r : {&before[i].bounds, &after[i].bounds}) {
        SDL_Rect inside;
        if (ClipRect(*r, kWindow, &inside)) {
          EXPECT_TRUE(Inside(inside, d.rects)) << "round " << round << " step " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ame

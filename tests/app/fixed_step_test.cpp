/*
 * Checks how a FixedStep clock turns uneven real time into whole steps: Advance takes the seconds
 * since the last call, returns how many steps to run and carries the rest into the next call, so
 * each result depends on the calls before it.
 */
#include "app/fixed_step.h"

#include <gtest/gtest.h>

namespace ame {
namespace {

constexpr double kStep = FixedStep::kStepSeconds;

TEST(FixedStepTest, SpendsRealTimeInWholeStepsAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::vector<double> elapsed;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {"one displayed frame a step", {kStep, kStep, kStep}, {1, 1, 1}},
      {"a fast display runs a step every other frame", {kStep / 2, kStep / 2, kStep / 2, kStep / 2}, {0, 1, 0, 1}},
      {"a late frame catches up", {kStep * 2.5, kStep * 0.5}, {2, 1}},
      {"a stall catches up a quarter second at most", {5.0, kStep}, {FixedStep::kMaxCatchUpSteps, 1}},
      {"time never runs backwards", {-1.0, kStep}, {0, 1}},
  };
  for (const Case& c : cases) {
    FixedStep clock;
    for (size_t i = 0; i < c.elapsed.size(); ++i)
      EXPECT_EQ(clock.Advance(c.elapsed[i]), c.steps[i]) << c.what << ", call " << i;
  }
}

TEST(FixedStepTest, AMinuteOfUnevenFramesIsExactlyAMinuteOfSteps) {
  FixedStep clock;
  int steps = 0;
  // Frames of 10, 20 and 20.2 ms in turn: 60 s of real time.
  const double frames[] = {0.010, 0.020, 0.0202};
  double real = 0;
  for (int i = 0; real < 60.0 - 1e-9; ++i) {
    const double dt = frames[i % 3];
    real += dt;
    steps += clock.Advance(dt);
  }
  // The last frame overshoots: 1195 rounds of 50.2 ms make 59.989 s and two more frames reach
  // 60.019 s, about 3601 steps.
  EXPECT_NEAR(steps, 3600, 1);
}

TEST(FixedStepTest, AStepBorrowedForAScreenChangeIsPaidBack) {
  FixedStep clock;
  EXPECT_EQ(clock.Advance(kStep), 1);
  // The clock now owes a step: the next kStep of real time repays it and yields 0, and the one
  // after yields 1 again.
  clock.Borrow();
  EXPECT_GT(clock.UntilNextStep(), kStep);
  EXPECT_EQ(clock.Advance(kStep), 0);
  EXPECT_EQ(clock.Advance(kStep), 1);
}

}  // namespace
}  // namespace ame

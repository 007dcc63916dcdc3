#include "app/present_pacer.h"

#include <gtest/gtest.h>

namespace ame {
namespace {

using Clock = PresentPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
constexpr Clock::duration kPeriod = PresentPacer::kPeriod;

// When each frame is due, from when its work begins: frames that begin within their period
// keep the cadence whatever they work; one that begins after its turn has passed is shown as
// soon as it is drawn, and the cadence goes on from it.
TEST(PresentPacerTest, FramesKeepTheCadenceAndALateOneStartsItAgain) {
  const Clock::time_point t0 = Clock::now() - std::chrono::seconds(10);  // all turns long past
  struct Case {
    const char* what;
    Clock::duration begins_after_last_due;
    Clock::duration due_after_last_due;
  };
  const Case cases[] = {
      {"the frame after a present", microseconds(80), kPeriod},
      {"a frame begun late in its period", milliseconds(15), kPeriod},
      {"a frame begun a little after its turn", kPeriod + milliseconds(2), kPeriod + milliseconds(2)},
      {"after a stall of a second", std::chrono::seconds(1), std::chrono::seconds(1)},
      {"the cadence goes on from the late frame", microseconds(50), kPeriod},
  };
  PresentPacer pacer;
  pacer.BeginFrame(t0);
  EXPECT_EQ(pacer.due(), t0) << "the first frame is shown at once";
  pacer.WaitForTurn();
  for (const Case& c : cases) {
    const Clock::time_point last = pacer.due();
    pacer.BeginFrame(last + c.begins_after_last_due);
    EXPECT_EQ(pacer.due() - last, c.due_after_last_due) << c.what;
    pacer.WaitForTurn();  // long past: returns at once
    EXPECT_EQ(pacer.waited_seconds(), 0.0) << c.what;
  }
}

// The frame is held until its turn, and only once: the renderer waits before it shows the
// frame and the loop's wait after it returns at once.
TEST(PresentPacerTest, AFrameWaitsForItsTurnOnce) {
  PresentPacer pacer;
  pacer.BeginFrame(Clock::now());
  pacer.WaitForTurn();
  pacer.BeginFrame(Clock::now());
  const Clock::time_point due = pacer.due();
  ASSERT_GT(due, Clock::now());
  pacer.WaitForTurn();
  EXPECT_GE(Clock::now(), due);
  EXPECT_GT(pacer.waited_seconds(), 0.0);
  const double waited = pacer.waited_seconds();
  pacer.WaitForTurn();
  EXPECT_EQ(pacer.waited_seconds(), waited) << "a second wait for the same frame waited again";
  // Without a frame begun (tests, benchmarks, scripts flat out) it never waits.
  PresentPacer idle;
  idle.WaitForTurn();
  EXPECT_EQ(idle.waited_seconds(), 0.0);
}

}  // namespace
}  // namespace ame

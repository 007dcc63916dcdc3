/*
 * BeginFrame sets a frame's due time and WaitForTurn sleeps until then, at most once per frame.
 */
#include "app/present_pacer.h"

#include <algorithm>
#include <thread>

namespace ame {

void PresentPacer::BeginFrame(Clock::time_point now) {
  // After a turn at 100 ms, a frame begun at 105 is due at 116.7, one begun at 130 at once.
  due_ = started_ ? std::max(due_ + kPeriod, now) : now;
  started_ = true;
  in_frame_ = true;
  waited_ = Clock::duration::zero();
}

void PresentPacer::WaitForTurn() {
  if (!in_frame_) return;
  in_frame_ = false;
  const Clock::time_point now = Clock::now();
  if (now >= due_) return;
  std::this_thread::sleep_until(due_);
  waited_ = Clock::now() - now;
}

}  // namespace ame

// Without vsync (the software compositor) a frame would reach the display the moment it is
// drawn, so a frame that works 5 ms among frames of 0.5 ms would be shown 4.5 ms late and
// the one after it early: an uneven picture though every frame was ready in time. The pacer
// holds each present until its turn on a steady 60 Hz cadence, as a display's refresh
// would: every frame drawn within its 1/60 s is shown exactly 1/60 s after the one before.
// The price is vsync's own: what a step draws is shown at the end of its 1/60 s.
#pragma once

#include <chrono>

namespace ame {

class PresentPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kPeriod = std::chrono::nanoseconds(16'666'667);

  // A frame's work begins. Its present is due one period after the last one's turn, or at
  // once when that has passed already (a stall, or a frame that worked longer than a period:
  // the cadence starts again from it).
  void BeginFrame(Clock::time_point now);
  // Waits for the frame's turn (the renderer calls it just before the frame is shown; the
  // loop calls it again after the frame, which returns at once if the frame waited already).
  void WaitForTurn();

  // How long the frame begun last waited for its turn (0 before it has).
  double waited_seconds() const { return std::chrono::duration<double>(waited_).count(); }
  Clock::time_point due() const { return due_; }

 private:
  Clock::time_point due_{};
  Clock::duration waited_{};
  bool started_ = false;
  bool in_frame_ = false;  // begun and not yet waited for
};

}  // namespace ame

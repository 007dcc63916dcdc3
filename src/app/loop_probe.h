// Timing the windowed game from outside (tools/measure_performance.sh): taps the title as
// soon as it is drawn, prints when the first "Ame" frame is shown, and ends the run after a
// set time with the CPU used and the frames shown meanwhile. The window loop only calls
// AfterFrame; nothing of this runs in ordinary play.
#pragma once

#include <cstdint>

#include "app/window.h"

namespace ame {

class Engine;

class LoopProbe {
 public:
  explicit LoopProbe(const WindowLoopOptions& options);
  // After each displayed frame; false when the run is to end.
  bool AfterFrame(Engine& engine);

 private:
  WindowLoopOptions options_;
  bool title_tapped_ = false;
  bool on_ame_ = false;
  double cpu_on_ame_ = 0.0;
  uint64_t frames_shown_ = 0;
  uint64_t frames_on_ame_ = 0;
  uint64_t quit_clock_start_ = 0;  // SDL performance counter; 0 while not running
};

}  // namespace ame

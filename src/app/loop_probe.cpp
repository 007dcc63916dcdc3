#include "app/loop_probe.h"

#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/screens.h"
#include "platform/engine/engine.h"

namespace ame {

namespace {
double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

// Seconds since the kernel started this process (its start time is kept in clock ticks
// since boot, so this is good to 1/CLK_TCK); negative if /proc cannot be read.
double SecondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }  // fields 3..22: the last one read is the start time
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return Seconds(boot) - std::strtod(field.c_str(), nullptr) / ticks;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double SecondsSince(uint64_t counter) {
  return static_cast<double>(SDL_GetPerformanceCounter() - counter) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

LoopProbe::LoopProbe(const WindowLoopOptions& options) : options_(options) {
  // Without start-up measuring the quit clock runs from the first frame.
  if (!options_.measure_startup) quit_clock_start_ = SDL_GetPerformanceCounter();
}

bool LoopProbe::AfterFrame(Engine& engine) {
  ++frames_shown_;
  if (options_.measure_startup) {
    if (!title_tapped_ && engine.screen_name() == ScreenName(Screen::Title)) {
      if (Element* start = engine.Find("Start")) engine.Press(start);
      title_tapped_ = true;
    }
    if (!on_ame_ && engine.screen_name() == ScreenName(Screen::Ame)) {
      // This screen's first frame has just been presented.
      on_ame_ = true;
      timespec wall{};
      clock_gettime(CLOCK_REALTIME, &wall);
      std::printf("ame-measure first-ame-frame realtime=%.6f since-process-start=%.3f\n", Seconds(wall),
                  SecondsSinceProcessStart());
      std::fflush(stdout);
      cpu_on_ame_ = CpuSeconds();
      frames_on_ame_ = frames_shown_;
      quit_clock_start_ = SDL_GetPerformanceCounter();
    }
  }
  if (options_.quit_after <= 0 || quit_clock_start_ == 0 || SecondsSince(quit_clock_start_) < options_.quit_after)
    return true;
  if (options_.measure_startup && on_ame_) {
    // Which of the two rains was drawn: the heavy one has almost twice the drops.
    const Element* heavy = engine.Find("Ame2");
    std::printf("ame-measure on-ame seconds=%.3f cpu=%.3f frames=%llu rain=%s\n", SecondsSince(quit_clock_start_),
                CpuSeconds() - cpu_on_ame_, static_cast<unsigned long long>(frames_shown_ - frames_on_ame_),
                heavy != nullptr && heavy->active_self() ? "heavy" : "light");
    std::fflush(stdout);
  }
  return false;
}

}  // namespace ame

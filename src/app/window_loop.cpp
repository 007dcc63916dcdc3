#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "app/window.h"
#include "platform/engine/element.h"

namespace ame {

namespace {
constexpr double kMaxFrameSeconds = 0.25;  // a stall (window drag, debugger) is not play time
constexpr double kFrameSeconds = 1.0 / 60.0;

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
}  // namespace

int RunWindowLoop(GameApp& app, const WindowLoopOptions& options) {
  Engine& engine = app.engine();
  const double ticks_per_second = static_cast<double>(SDL_GetPerformanceFrequency());
  uint64_t last = SDL_GetPerformanceCounter();
  Element* dragging = nullptr;
  bool running = true;
  // Measuring: the title is tapped once it has been drawn, and the quit clock starts on "Ame".
  bool title_tapped = false;
  bool on_ame = false;
  double cpu_on_ame = 0.0;
  uint64_t frames_on_ame = 0;
  const uint64_t loop_start = last;
  uint64_t quit_clock_start = options.measure_startup ? 0 : loop_start;
  while (running) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (event.button.button == SDL_BUTTON_LEFT && engine.renderer()) {
            const Vec2 p = engine.renderer()->WindowToLayout(event.button.x, event.button.y);
            Element* control = engine.ControlAt(p);
            if (control && control->slider() && control->slider()->interactive) dragging = control;
            engine.PressAt(p);
          }
          break;
        case SDL_MOUSEMOTION:
          if (dragging && engine.renderer() && !dragging->dead()) {
            const Vec2 p = engine.renderer()->WindowToLayout(event.motion.x, event.motion.y);
            const Box b = engine.WorldBox(*dragging);
            SliderDrawable* s = dragging->slider();
            const float f = b.w > 0 ? std::clamp((p.x - b.x) / b.w, 0.0f, 1.0f) : 0.0f;
            engine.SetSliderValue(dragging, s->min_value + f * (s->max_value - s->min_value));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          dragging = nullptr;
          break;
        case SDL_KEYDOWN:
          if (event.key.keysym.sym == SDLK_SPACE && !event.key.repeat) engine.PressJump();
          break;
        default:
          break;
      }
    }
    const uint64_t loads_before = engine.loads();
    const uint64_t now = SDL_GetPerformanceCounter();
    const double dt = std::min(kMaxFrameSeconds, static_cast<double>(now - last) / ticks_per_second);
    last = now;
    app.Frame(static_cast<float>(dt));
    if (engine.loads() != loads_before) dragging = nullptr;  // its screen is gone
    if (options.measure_startup) {
      if (!title_tapped && engine.screen_name() == "Title") {
        if (Element* start = engine.Find("Start")) engine.Press(start);
        title_tapped = true;
      }
      if (!on_ame && engine.screen_name() == "Ame") {
        // Frame() has presented this screen's first frame.
        on_ame = true;
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        std::printf("ame-measure first-ame-frame realtime=%.6f since-process-start=%.3f\n", Seconds(wall),
                    SecondsSinceProcessStart());
        std::fflush(stdout);
        cpu_on_ame = CpuSeconds();
        frames_on_ame = engine.frame_count();
        quit_clock_start = SDL_GetPerformanceCounter();
      }
    }
    if (options.quit_after > 0 && quit_clock_start != 0 &&
        static_cast<double>(SDL_GetPerformanceCounter() - quit_clock_start) / ticks_per_second >= options.quit_after) {
      if (options.measure_startup && on_ame) {
        // Which of the two rains was drawn: the heavy one has almost twice the drops.
        const Element* heavy = engine.Find("Ame2");
        std::printf("ame-measure on-ame seconds=%.3f cpu=%.3f frames=%llu rain=%s\n",
                    static_cast<double>(SDL_GetPerformanceCounter() - quit_clock_start) / ticks_per_second,
                    CpuSeconds() - cpu_on_ame, static_cast<unsigned long long>(engine.frame_count() - frames_on_ame),
                    heavy != nullptr && heavy->active_self() ? "heavy" : "light");
        std::fflush(stdout);
      }
      running = false;
    }
    // Frames are painted in software with nothing to wait on: hold them to ~60 per second.
    // A frame that asked for another screen goes straight on, so the new screen comes up
    // a frame sooner (and the title, the notice and the stage follow each other at once).
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / ticks_per_second;
    if (spent < kFrameSeconds && !engine.load_pending())
      SDL_Delay(static_cast<Uint32>((kFrameSeconds - spent) * 1000.0));
  }
  return 0;
}

}  // namespace ame

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/fixed_step.h"
#include "app/game_app.h"
#include "app/loop_probe.h"
#include "app/pointer_input.h"
#include "app/window.h"
#include "platform/engine/element.h"

namespace ame {

namespace {
// Every waiting event handled; false when the window was closed.
bool PollEvents(PointerInput& input) {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (!input.Handle(event)) return false;
  return true;
}

double SecondsBetween(uint64_t from, uint64_t to) {
  return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// A frame that asks for another screen goes straight on to the step that loads it, so the
// title, the notice and the stage follow each other at once instead of a step apart.
constexpr int kMaxStepsAheadForLoads = 3;
}  // namespace

int RunWindowLoop(GameApp& app, const WindowLoopOptions& options) {
  Engine& engine = app.engine();
  PointerInput input(engine);
  FixedStep clock;
  LoopProbe probe(options);
  const auto step_seconds = static_cast<float>(FixedStep::kStepSeconds);
  uint64_t last = SDL_GetPerformanceCounter();
  bool first = true;
  while (PollEvents(input)) {
    const uint64_t now = SDL_GetPerformanceCounter();
    int steps = clock.Advance(SecondsBetween(last, now));
    last = now;
    if (first) steps = std::max(steps, 1);  // the first screen is drawn at once
    first = false;
    // With vsync every displayed frame is drawn (a display faster than 60 Hz shows some
    // steps twice) and the present waits for the display. Without it (the compositor) a
    // frame is drawn only when a step ran, and every turn of the loop ends on the pacer's
    // cadence: the frame is shown on its turn, or the loop waits for the next one.
    const bool paced_by_display = engine.renderer() != nullptr && engine.renderer()->WaitsForDisplay();
    if (!paced_by_display) app.pacer().BeginFrame(PresentPacer::Clock::now());
    if (steps > 0 || paced_by_display) {
      const uint64_t loads_before = engine.loads();
      for (int i = 0; i < steps; ++i) engine.Step(step_seconds);
      for (int ahead = 0; ahead < kMaxStepsAheadForLoads && engine.load_pending(); ++ahead) {
        engine.Step(step_seconds);
        clock.Borrow();
      }
      if (engine.loads() != loads_before) input.ScreenChanged();
      engine.DrawFrame();
      if (!paced_by_display) app.pacer().WaitForTurn();  // shown already, or its turn has come
      app.AfterPresent(now);
      if (!probe.AfterFrame(engine)) break;
    }
    if (!paced_by_display) {
      app.pacer().WaitForTurn();
      continue;
    }
    // The present has already waited for the display, unless the driver ignores vsync (the
    // frame came back far sooner than a refresh): then sleep until the next step (rounded
    // up to whole milliseconds; the banked time keeps the average at 60 a second).
    const double spent = SecondsBetween(now, SDL_GetPerformanceCounter());
    if (spent > FixedStep::kStepSeconds / 2) continue;
    const double wait = clock.UntilNextStep() - spent;
    if (wait > 0) SDL_Delay(static_cast<Uint32>(std::ceil(wait * 1000.0)));
  }
  return 0;
}

}  // namespace ame

#include <SDL.h>

#include <algorithm>

#include "app/game_app.h"
#include "app/window.h"
#include "platform/engine/element.h"

namespace ame {

namespace {
constexpr double kMaxFrameSeconds = 0.25;  // a stall (window drag, debugger) is not play time
constexpr double kFrameSeconds = 1.0 / 60.0;
}  // namespace

int RunWindowLoop(GameApp& app) {
  Engine& engine = app.engine();
  const double ticks_per_second = static_cast<double>(SDL_GetPerformanceFrequency());
  uint64_t last = SDL_GetPerformanceCounter();
  Element* dragging = nullptr;
  bool running = true;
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
    // Without vsync (some virtual displays), do not spin: hold the frame to ~60 per second.
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / ticks_per_second;
    if (spent < kFrameSeconds) SDL_Delay(static_cast<Uint32>((kFrameSeconds - spent) * 1000.0));
  }
  return 0;
}

}  // namespace ame

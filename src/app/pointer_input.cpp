/*
 * Turns SDL events into engine calls: a left press goes to PressAt and starts a drag if it lands
 * on an interactive slider, motion moves that slider, and a button release ends the drag.
 */
#include "app/pointer_input.h"

#include <algorithm>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"

namespace ame {

bool PointerInput::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && engine_.renderer()) {
        const Vec2 p = engine_.renderer()->WindowToLayout(event.button.x, event.button.y);
        Element* control = engine_.ControlAt(p);
        if (control && control->slider() && control->slider()->interactive) dragging_ = control;
        engine_.PressAt(p);
      }
      break;
    case SDL_MOUSEMOTION:
      if (dragging_ && engine_.renderer() && !dragging_->dead()) {
        const Vec2 p = engine_.renderer()->WindowToLayout(event.motion.x, event.motion.y);
        const Box b = engine_.WorldBox(*dragging_);
        SliderDrawable* s = dragging_->slider();
        // A slider 200 wide at x 100 with the pointer at 150 gives f = 0.25, which on a range of 0
        // to 80 sets 20. Past either end the value stays at that end; zero width gives the
        // minimum.
        const float f = b.w > 0 ? std::clamp((p.x - b.x) / b.w, 0.0f, 1.0f) : 0.0f;
        engine_.SetSliderValue(dragging_, s->min_value + f * (s->max_value - s->min_value));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      dragging_ = nullptr;
      break;
    case SDL_KEYDOWN:
      // A held space bar sends repeats, which must not jump again.
      if (event.key.keysym.sym == SDLK_SPACE && !event.key.repeat) engine_.PressJump();
      break;
    default:
      break;
  }
  return true;
}

}  // namespace ame

// A press or a drag reaches the engine in layout units; the slider under a drag follows it.
// Mouse clicks and touches alike (SDL sends touches as mouse events too), in the desktop
// window and on the browser's canvas.
#pragma once

#include <SDL.h>

namespace ame {

class Element;
class Engine;

class PointerInput {
 public:
  explicit PointerInput(Engine& engine) : engine_(engine) {}

  // Hands one window event to the engine; false when it closes the window.
  bool Handle(const SDL_Event& event);

  // The dragged slider's screen is gone.
  void ScreenChanged() { dragging_ = nullptr; }

 private:
  Engine& engine_;
  Element* dragging_ = nullptr;
};

}  // namespace ame

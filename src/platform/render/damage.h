// Which parts of the window changed between two frames. Each frame is a list of drawing
// steps in painting order; a step is known by a key (its element and part), the window
// rectangle it covers and a signature of everything that decides its pixels. Steps that
// appeared, went away, moved or changed mark their old and new rectangles; only those
// rectangles are painted again and sent to the display.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL_rect.h>

namespace ame {

struct StepSummary {
  uint64_t key = 0;
  SDL_Rect bounds{0, 0, 0, 0};  // empty when the step draws nothing
  uint64_t signature = 0;
};

struct Damage {
  bool everything = false;      // repaint the whole window
  std::vector<SDL_Rect> rects;  // otherwise these, possibly overlapping, none empty
};

// `area` is the window; rectangles are clipped to it. When the changed rectangles are
// many or cover most of the window, or the steps changed their order, it says everything.
Damage FindDamage(const std::vector<StepSummary>& before, const std::vector<StepSummary>& after,
                  const SDL_Rect& area);

// A 64-bit mix for building signatures.
inline uint64_t MixHash(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace ame

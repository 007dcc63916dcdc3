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
  SDL_Rect cover{0, 0, 0, 0};  // the part of its bounds it paints opaque (empty: none)
};

struct Damage {
  bool everything = false;      // repaint the whole window
  std::vector<SDL_Rect> rects;  // otherwise these: none empty, no two overlapping
  int hidden = 0;               // changes left out or cut short under an opaque step that stayed
};

// `area` is the window; rectangles are clipped to it and never overlap. What changed
// under an opaque step that stayed as it was is left out. When they are many or cover
// most of the window, or the steps changed their order, it says everything.
Damage FindDamage(const std::vector<StepSummary>& before, const std::vector<StepSummary>& after,
                  const SDL_Rect& area);

// Rectangle arithmetic, inline: the renderer does it thousands of times a frame.
inline bool RectsOverlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
// Whether `inner` lies wholly inside `outer`.
inline bool RectInside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
         outer.y + outer.h >= inner.y + inner.h;
}
inline SDL_Rect RectUnion(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  const int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return {x0, y0, x1 - x0, y1 - y0};
}
// The part of `r` inside `area`; false when there is none.
inline bool ClipRect(const SDL_Rect& r, const SDL_Rect& area, SDL_Rect* out) {
  const int x0 = r.x > area.x ? r.x : area.x, y0 = r.y > area.y ? r.y : area.y;
  const int x1 = r.x + r.w < area.x + area.w ? r.x + r.w : area.x + area.w;
  const int y1 = r.y + r.h < area.y + area.h ? r.y + r.h : area.y + area.h;
  if (x1 <= x0 || y1 <= y0) return false;
  *out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// A 64-bit mix for building signatures.
inline uint64_t MixHash(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace ame

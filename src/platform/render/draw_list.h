// The frame as a list of painting steps, shared by every painter. Walking the elements
// (pictures with their drawn box and opacity, colour fills, the glyph runs of labels,
// slider knobs) gives the same list whether the frame is then composited in software or
// drawn by the GPU; the list knows window rectangles and colours, never pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL_rect.h>

#include "platform/engine/engine.h"
#include "platform/render/screen_mapping.h"
#include "platform/text/text_painter.h"

namespace ame {

enum class DrawStepKind : uint8_t { Fill, Picture, Glyphs, Circle };

// A tint in 0..255 per channel, straight (not premultiplied).
struct DrawTint {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool identity() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

struct DrawStep {
  DrawStepKind kind = DrawStepKind::Fill;
  uint32_t part = 0;  // which of the element's steps (a slider has three, a scatter one a place)
  const Element* element = nullptr;
  // Window pixels the step may touch, clipped to the layout; never empty.
  SDL_Rect bounds{0, 0, 0, 0};
  uint32_t colour = 0;  // fills and circles: premultiplied ARGB
  // Pictures: the picture's number from the painter, the window rectangle the whole picture
  // is drawn at, and how many of its columns show from the left (a slider's fill).
  uint32_t picture = 0;
  SDL_Rect dst{0, 0, 0, 0};
  int shown_w = 0;
  DrawTint tint;
  // Labels: the glyphs in DrawList::glyphs.
  uint32_t glyph_begin = 0, glyph_end = 0;
  // Knobs: centre and radius in window pixels.
  float cx = 0, cy = 0, radius = 0;
  // Everything that decides the step's pixels, for painters that repaint only changes.
  uint64_t signature = 0;

  // Unique while parts stay below 1024 (ScatterDrawable::kMaxPlaces); element addresses
  // fit in 48 bits.
  uint64_t key() const { return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element)) << 10) | part; }
};

struct DrawList {
  std::vector<DrawStep> steps;  // in painting order
  std::vector<GlyphBlit> glyphs;
  int window_w = 0, window_h = 0;
  // Where the layout sits; outside it is the letterbox, black.
  SDL_Rect layout{0, 0, 0, 0};
};

// Turns picture paths into the numbers a painter keeps its pictures by.
class PictureResolver {
 public:
  static constexpr uint32_t kMissing = 0;
  virtual ~PictureResolver() = default;
  // kMissing when the picture cannot be drawn (it is then shown as a magenta box).
  virtual uint32_t Resolve(const std::string& path) = 0;
};

// A picture a screen may show and the window size it would be drawn at.
struct PictureUse {
  std::string path;
  int w = 0, h = 0;
};

// Every picture under the roots, shown or not (closed panels, prompts, popups), at the
// size its box has now: what a painter prepares when a screen loads so that opening a
// panel later costs one ordinary frame. Labels that are hidden have their glyphs
// rasterised into the atlas on the way.
void CollectScreenPictures(const std::vector<Element*>& roots, const ScreenMapping& mapping, TextPainter* text,
                           std::vector<PictureUse>* out);

// The window rectangle inside which a mapping puts the layout.
SDL_Rect LayoutClip(const ScreenMapping& mapping);

class DrawListBuilder {
 public:
  DrawListBuilder(PictureResolver& pictures, TextPainter& text) : pictures_(pictures), text_(text) {}

  // Roots in order, each depth first; inactive and dead elements are skipped.
  void Build(const std::vector<Element*>& roots, const ScreenMapping& mapping, DrawList* out);

 private:
  void AddElement(const Element& element, const Box& parent_box);
  void AddStep(const Element& element, uint32_t part, DrawStep step, uint64_t signature);
  void AddImage(const Element& element, uint32_t part, const std::string& path, const Color& tint, const SDL_FRect& dst,
                float shown_fraction);
  void AddFill(const Element& element, uint32_t part, const SDL_FRect& dst, const Color& color);
  void AddCircle(const Element& element, uint32_t part, float cx, float cy, float radius, const Color& color);
  void AddSlider(const Element& element, const SliderDrawable& slider, const SDL_FRect& dst);
  void AddLabel(const Element& element, const TextLabel& label, const Box& box);
  void AddScatter(const Element& element, const ScatterDrawable& scatter, const Box& box);
  SDL_FRect ToWindow(const Box& box) const;

  uint32_t ResolvePicture(const std::string& path);

  PictureResolver& pictures_;
  TextPainter& text_;
  ScreenMapping mapping_;
  DrawList* out_ = nullptr;
  // The last picture resolved in this frame: the rain's drops all share one.
  std::string last_path_;
  uint32_t last_picture_ = PictureResolver::kMissing;
  bool has_last_ = false;
};

}  // namespace ame

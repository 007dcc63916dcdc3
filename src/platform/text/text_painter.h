// Paints TextLabels: lays the whole text out once per text, size and width (cached), then
// places glyph by glyph from the glyph cache so that the visible-count and one-character
// opacity effects cost nothing extra and never move a character.
#pragma once

#include <cstdint>
#include <set>
#include <vector>
#include <unordered_map>

#include <SDL_rect.h>

#include "platform/engine/drawable.h"
#include "platform/render/screen_mapping.h"
#include "platform/text/font_library.h"
#include "platform/text/glyph_cache.h"
#include "platform/text/text_layout.h"

namespace ame {

// One glyph to lay over the frame: coverage from an atlas page, in one colour.
struct GlyphBlit {
  int page = 0;
  SDL_Rect src{};    // on the page
  int x = 0, y = 0;  // window pixel of the top-left corner
  uint32_t colour = 0xFFFFFFFFu;  // opaque 0xFFRRGGBB
  uint8_t alpha = 255;
};

class TextPainter {
 public:
  explicit TextPainter(FontLibrary& fonts);

  // The layout of the label's text at its font size, wrapped at `wrap_width` layout units.
  // Cached per label by revision, width and size; valid until the next EndFrame.
  const TextLayout& LayoutFor(const TextLabel& label, float wrap_width);

  // The glyphs of the label in `box` (layout units; the box width is the wrapping width),
  // appended to `out` in painting order.
  void Place(const TextLabel& label, const Box& box, const ScreenMapping& mapping, std::vector<GlyphBlit>* out);

  // Window rectangle of the glyph drawn for UTF-16 index `index` (its full cell: advance
  // wide, one line of the font high); empty when the index draws nothing.
  SDL_Rect GlyphRect(const TextLabel& label, const Box& box, const ScreenMapping& mapping, int index);

  // Once per frame: forgets layouts of labels not drawn for a while.
  void EndFrame();
  // The window scale changed: the glyphs of the old pixel sizes are not drawn any more.
  void DropGlyphs();

  uint64_t layouts_built() const { return layouts_built_; }
  const GlyphCache& glyphs() const { return glyphs_; }

 private:
  // Everything the placed glyphs of a label depend on besides its layout.
  struct PlacedKey {
    Box box;
    ScreenMapping mapping;
    Color color;
    float line_spacing = 0.0f;
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    int visible_count = 0;
    int faded_index = 0;
    uint8_t faded_alpha = 0;
    uint64_t glyph_generation = 0;
    bool operator==(const PlacedKey& o) const {
      return box.x == o.box.x && box.y == o.box.y && box.w == o.box.w && box.h == o.box.h && mapping == o.mapping &&
             color == o.color && line_spacing == o.line_spacing && align == o.align && valign == o.valign &&
             visible_count == o.visible_count && faded_index == o.faded_index && faded_alpha == o.faded_alpha &&
             glyph_generation == o.glyph_generation;
    }
  };
  struct CachedLayout {
    bool valid = false;
    uint64_t revision = 0;
    float width = 0.0f;
    float size = 0.0f;
    uint64_t last_used = 0;
    TextLayout layout;
    // The glyphs as last placed: a label that did not change is not placed again.
    bool placed_valid = false;
    PlacedKey placed_key;
    std::vector<GlyphBlit> placed;
  };
  CachedLayout& Entry(const TextLabel& label, float wrap_width);
  // Layout-unit positions of each line's left edge and the first line's top.
  void PlaceLines(const TextLabel& label, const TextLayout& layout, const Box& box, std::vector<float>* line_left,
                  float* top) const;

  FontLibrary& fonts_;
  GlyphCache glyphs_;
  LineBreaker breaker_;
  std::unordered_map<const TextLabel*, CachedLayout> layouts_;
  std::set<int> measure_sizes_;
  std::vector<float> line_left_;  // scratch, reused every label
  uint64_t frame_ = 0;
  uint64_t layouts_built_ = 0;
};

// Pixel size glyphs are rasterised at for a font size in layout units.
int DrawPixelSize(float font_size, const ScreenMapping& mapping);

}  // namespace ame

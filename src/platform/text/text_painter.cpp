/*
 * Turns text labels into lists of glyph blits, caching two stages for each label. Entry keeps the
 * line layout, measured in layout units; Place maps that layout to window pixels and keeps the
 * resulting blits for as long as their inputs stay the same. GlyphRect runs the same line
 * placement to answer where one character sits. EndFrame advances the frame counter that Entry
 * stamps on its entries, and drops the stale ones.
 */
#include "platform/text/text_painter.h"

#include <algorithm>
#include <cmath>

#include <SDL_ttf.h>

namespace ame {

namespace {

// Checked only on every 64th frame, so an entry goes between 301 and 364 frames after its last
// use.
constexpr uint64_t kLayoutKeepFrames = 300;

// Clamping comes first so that out-of-range channels cannot wrap; 0.5 gives 127.5, which rounds to
// 128.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

int DrawPixelSize(float font_size, const ScreenMapping& mapping) {
  return std::max(1, static_cast<int>(std::lround(font_size * mapping.scale)));
}

TextPainter::TextPainter(FontLibrary& fonts) : fonts_(fonts), glyphs_(fonts) {}

const TextLayout& TextPainter::LayoutFor(const TextLabel& label, float wrap_width) {
  return Entry(label, wrap_width).layout;
}

// The first request for a label creates an invalid entry, which falls through to a rebuild. Colour
// and alignment are not compared because they do not affect line breaks.
TextPainter::CachedLayout& TextPainter::Entry(const TextLabel& label, float wrap_width) {
  CachedLayout& entry = layouts_[&label];
  entry.last_used = frame_;
  // Revisions are never reused, so a new label born at the address of a freed one misses.
  if (entry.valid && entry.revision == label.revision() && entry.width == wrap_width &&
      entry.size == label.font_size)
    return entry;
  // PlacedKey holds neither the revision nor the font size, so blits made from the old layout have
  // to be invalidated here.
  entry.placed_valid = false;
  ScaledAdvances advances(fonts_, label.font_size);
  measure_sizes_.insert(advances.pixel_size());
  entry.layout = breaker_.Layout(label.utf16(), label.font_size, wrap_width, advances);
  entry.revision = label.revision();
  entry.width = wrap_width;
  entry.size = label.font_size;
  entry.valid = true;
  ++layouts_built_;
  return entry;
}

// The block is one font size high plus one step for each further line: size 20, spacing 1.5 and
// three lines give 20 + 2 * 30 = 80, so Middle in a box 100 high starts 10 below its top. A block
// taller than the box overflows equally at both ends.
void TextPainter::PlaceLines(const TextLabel& label, const TextLayout& layout, const Box& box,
                             std::vector<float>* line_left, float* top) const {
  const size_t lines = layout.lines.size();
  const float line_step = label.font_size * label.line_spacing;
  const float block_h = label.font_size + line_step * static_cast<float>(lines > 0 ? lines - 1 : 0);
  switch (label.valign) {
    case VAlign::Top: *top = box.y; break;
    case VAlign::Middle: *top = box.y + (box.h - block_h) * 0.5f; break;
    case VAlign::Bottom: *top = box.y + box.h - block_h; break;
  }
  line_left->resize(lines);
  for (size_t i = 0; i < lines; ++i) {
    const float w = layout.lines[i].width;
    float x = box.x;
    if (label.align == HAlign::Center) x = box.x + (box.w - w) * 0.5f;
    if (label.align == HAlign::Right) x = box.x + box.w - w;
    (*line_left)[i] = x;
  }
}

void TextPainter::Place(const TextLabel& label, const Box& box, const ScreenMapping& mapping,
                        std::vector<GlyphBlit>* out) {
  const float alpha = std::clamp(label.color.a, 0.0f, 1.0f);
  if (alpha <= 0.0f || label.Utf16Length() == 0 || label.visible_count == 0) return;
  CachedLayout& entry = Entry(label, box.w);
  const TextLayout& layout = entry.layout;
  PlacedKey key;
  key.box = box;
  key.mapping = mapping;
  key.color = label.color;
  key.line_spacing = label.line_spacing;
  key.align = label.align;
  key.valign = label.valign;
  key.visible_count = label.visible_count;
  key.faded_index = label.faded_index;
  key.faded_alpha = label.faded_alpha;
  // Taken before the glyph lookups below: if the generation changes during them, the stored key no
  // longer matches and the next call places the label again.
  key.glyph_generation = glyphs_.generation();
  if (entry.placed_valid && entry.placed_key == key) {
    out->insert(out->end(), entry.placed.begin(), entry.placed.end());
    return;
  }
  // The caller's list may already hold other blits; this marks where the label's own begin, so
  // that only those are cached.
  const size_t first = out->size();
  float top = 0.0f;
  PlaceLines(label, layout, box, &line_left_, &top);

  const int px = DrawPixelSize(label.font_size, mapping);
  const float line_step = label.font_size * label.line_spacing;
  const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(ToByte(label.color.r)) << 16) |
                          (static_cast<uint32_t>(ToByte(label.color.g)) << 8) | ToByte(label.color.b);
  const Uint8 a = ToByte(alpha);
  const Uint8 faded = static_cast<Uint8>((static_cast<int>(a) * label.faded_alpha + 127) / 255);
  const int n = label.Utf16Length();
  // A negative count shows everything. The count is in UTF-16 units, but a pair is drawn whole as
  // soon as its first unit is visible.
  const int limit = label.visible_count < 0 ? n : std::min(n, label.visible_count);
  for (int i = 0; i < limit; ++i) {
    const GlyphPlace& place = layout.glyphs[static_cast<size_t>(i)];
    if (!place.lead || place.advance <= 0.0f) continue;
    const GlyphSprite& sprite = glyphs_.Get(px, place.codepoint);
    if (sprite.page < 0) continue;
    // The faded index may name the second unit of a surrogate pair, as 5 does for a pair at 4 and
    // 5; the glyph drawn at 4 then fades.
    const bool is_faded = label.faded_index >= 0 && (label.faded_index == i ||
                                                     (label.faded_index == i + 1 && i + 1 < n &&
                                                      !layout.glyphs[static_cast<size_t>(i) + 1].lead));
    const Uint8 glyph_alpha = is_faded ? faded : a;
    if (glyph_alpha == 0) continue;
    const float line_top = top + line_step * static_cast<float>(place.line);
    // Whole pixels: a glyph drawn at its own size on the pixel grid stays crisp.
    GlyphBlit blit;
    blit.page = sprite.page;
    blit.src = sprite.src;
    blit.x = static_cast<int>(std::lround(mapping.X(line_left_[static_cast<size_t>(place.line)] + place.x))) -
             sprite.origin_x;
    blit.y = static_cast<int>(std::lround(mapping.Y(line_top + label.font_size * 0.5f))) - sprite.src.h / 2;
    blit.colour = colour;
    blit.alpha = glyph_alpha;
    out->push_back(blit);
  }
  entry.placed.assign(out->begin() + static_cast<std::ptrdiff_t>(first), out->end());
  entry.placed_key = key;
  entry.placed_valid = true;
}

// Ignores the visible count and fading, so a character not yet revealed still has a rectangle.
SDL_Rect TextPainter::GlyphRect(const TextLabel& label, const Box& box, const ScreenMapping& mapping, int index) {
  if (index < 0 || index >= label.Utf16Length()) return SDL_Rect{0, 0, 0, 0};
  const TextLayout& layout = LayoutFor(label, box.w);
  const GlyphPlace& place = layout.glyphs[static_cast<size_t>(index)];
  if (!place.lead || place.advance <= 0.0f) return SDL_Rect{0, 0, 0, 0};
  float top = 0.0f;
  std::vector<float> line_left;
  PlaceLines(label, layout, box, &line_left, &top);
  const float line_top = top + label.font_size * label.line_spacing * static_cast<float>(place.line);
  const float x0 = mapping.X(line_left[static_cast<size_t>(place.line)] + place.x);
  const float x1 = mapping.X(line_left[static_cast<size_t>(place.line)] + place.x + place.advance);
  TTF_Font* font = fonts_.At(DrawPixelSize(label.font_size, mapping));
  const int h = font ? TTF_FontHeight(font) : DrawPixelSize(label.font_size, mapping);
  const int y0 = static_cast<int>(std::lround(mapping.Y(line_top + label.font_size * 0.5f))) - h / 2;
  const int left = static_cast<int>(std::lround(x0));
  // Rounding both edges, not the width, makes neighbouring cells meet without gaps: 10.4 to 20.6
  // becomes left 10, width 11.
  return SDL_Rect{left, y0, static_cast<int>(std::lround(x1)) - left, h};
}

void TextPainter::EndFrame() {
  ++frame_;
  if (frame_ % 64 != 0) return;
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (frame_ - it->second.last_used > kLayoutKeepFrames) it = layouts_.erase(it);
    else ++it;
  }
}

// Layouts survive because they do not depend on the window scale, and the font sizes used to
// measure them stay open for later layouts.
void TextPainter::DropGlyphs() {
  glyphs_.Clear();
  fonts_.CloseSizesExcept(std::vector<int>(measure_sizes_.begin(), measure_sizes_.end()));
}

}  // namespace ame

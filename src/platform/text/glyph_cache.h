// White glyphs per pixel size and code point, rasterised once into shared atlas pages of
// 8-bit coverage. A label is then painted glyph by glyph from the pages with its tint and
// each glyph's own opacity, so drawing text rasterises nothing after the first time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <SDL_rect.h>

namespace ame {

class FontLibrary;

struct GlyphSprite {
  int page = -1;      // atlas page; -1 for glyphs with no ink (spaces)
  SDL_Rect src{};     // where the glyph sits on its page
  int origin_x = 0;   // pixels left of the pen position the glyph's box starts
};

class GlyphCache {
 public:
  static constexpr int kPageSize = 1024;

  explicit GlyphCache(FontLibrary& fonts);

  const GlyphSprite& Get(int pixel_size, char32_t codepoint);
  // Coverage of a page, kPageSize bytes a row.
  const uint8_t* page(int index) const { return pages_[static_cast<size_t>(index)].coverage.data(); }
  size_t page_count() const { return pages_.size(); }
  void Clear();
  size_t size() const { return sprites_.size(); }
  // How many glyphs were rasterised since the start (tests and benchmarks watch it).
  uint64_t rasterised() const { return rasterised_; }
  // Bumped by Clear: glyph places from before are no longer good.
  uint64_t generation() const { return generation_; }

 private:
  struct Shelf {
    int y = 0;
    int h = 0;
    int x = 0;  // next free column
  };
  struct Page {
    std::vector<uint8_t> coverage;
    std::vector<Shelf> shelves;
    int next_y = 0;  // top of the space no shelf uses yet
  };
  // Finds room for a w x h box; false if a glyph is larger than a page.
  bool Reserve(int w, int h, int* page, SDL_Rect* at);

  FontLibrary& fonts_;
  std::vector<Page> pages_;
  std::unordered_map<uint64_t, GlyphSprite> sprites_;
  uint64_t rasterised_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace ame

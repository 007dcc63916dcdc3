/*
 * Rasterises glyphs on first request and packs their coverage into atlas pages. Get looks a glyph
 * up by size and code point; on a miss it renders it through FontLibrary, asks Reserve for a
 * place, and copies the alpha channel there. Pages fill in horizontal shelves and grow in number,
 * with space given back only by Clear, which also bumps the generation so that holders of old
 * places can notice.
 */
#include "platform/text/glyph_cache.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "platform/text/font_library.h"

namespace ame {

namespace {
// Added on the right and below when space is reserved; the sprite's own rectangle leaves it out.
constexpr int kPadding = 1;  // keeps neighbours from touching
}  // namespace

GlyphCache::GlyphCache(FontLibrary& fonts) : fonts_(fonts) {}

void GlyphCache::Clear() {
  pages_.clear();
  sprites_.clear();
  ++generation_;
}

bool GlyphCache::Reserve(int w, int h, int* page_index, SDL_Rect* at) {
  const int bw = w + kPadding, bh = h + kPadding;
  // This check also ends the recursion below: a box that passes it always fits on an empty page.
  if (bw > kPageSize || bh > kPageSize) return false;
  for (size_t p = 0; p < pages_.size(); ++p) {
    Page& page = pages_[p];
    // Glyphs of one pixel size share a height, so shelves fit them exactly.
    for (Shelf& shelf : page.shelves) {
      // A shelf may be up to a quarter taller than the box, which limits wasted space: a box of 20
      // accepts shelves from 20 to 25.
      if (shelf.h >= bh && shelf.h <= bh + bh / 4 && shelf.x + bw <= kPageSize) {
        *page_index = static_cast<int>(p);
        *at = {shelf.x, shelf.y, w, h};
        shelf.x += bw;
        return true;
      }
    }
    if (page.next_y + bh <= kPageSize) {
      // The new shelf's next free column starts at `bw`, since this glyph takes column 0.
      page.shelves.push_back({page.next_y, bh, bw});
      *page_index = static_cast<int>(p);
      *at = {0, page.next_y, w, h};
      page.next_y += bh;
      return true;
    }
  }
  Page page;
  page.coverage.assign(static_cast<size_t>(kPageSize) * kPageSize, 0);
  pages_.push_back(std::move(page));
  return Reserve(w, h, page_index, at);
}

// The reference stays valid while more glyphs are added, because unordered_map does not move its
// elements, but Clear ends it.
const GlyphSprite& GlyphCache::Get(int pixel_size, char32_t codepoint) {
  const uint64_t key = (static_cast<uint64_t>(pixel_size) << 32) | codepoint;
  auto it = sprites_.find(key);
  if (it != sprites_.end()) return it->second;

  GlyphSprite sprite;
  TTF_Font* font = fonts_.At(pixel_size);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  // A glyph without ink or metrics skips rendering and keeps page -1.
  if (font != nullptr &&
      TTF_GlyphMetrics32(font, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &maxy, &advance) == 0 &&
      maxx > minx && maxy > miny) {
    ++rasterised_;
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255});
    SDL_Surface* argb = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    int page = -1;
    SDL_Rect at{};
    if (argb != nullptr && Reserve(argb->w, argb->h, &page, &at)) {
      uint8_t* out = pages_[static_cast<size_t>(page)].coverage.data();
      for (int y = 0; y < argb->h; ++y) {
        // Rows are stepped by pitch in bytes, as a surface may pad them beyond its width.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        uint8_t* dst = out + static_cast<size_t>(at.y + y) * kPageSize + at.x;
        // The glyph is rendered white, so only the alpha in the top byte carries its shape.
        for (int x = 0; x < argb->w; ++x) dst[x] = static_cast<uint8_t>(row[x] >> 24);
      }
      sprite.page = page;
      sprite.src = at;
      // Ink that starts left of the pen has a negative minx: -2 gives 2, while zero or more gives
      // 0.
      sprite.origin_x = std::max(0, -minx);
    }
    if (argb) SDL_FreeSurface(argb);
    if (surface) SDL_FreeSurface(surface);
  }
  // Glyphs that came out empty are stored as well, so they are not tried again until Clear.
  return sprites_.emplace(key, sprite).first->second;
}

}  // namespace ame

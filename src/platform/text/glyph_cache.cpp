#include "platform/text/glyph_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/text/font_library.h"

namespace ame {

GlyphCache::GlyphCache(SDL_Renderer* renderer, FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {}

GlyphCache::~GlyphCache() { Clear(); }

void GlyphCache::Clear() {
  for (auto& [key, sprite] : sprites_)
    if (sprite.texture) SDL_DestroyTexture(sprite.texture);
  sprites_.clear();
}

const GlyphSprite& GlyphCache::Get(int pixel_size, char32_t codepoint) {
  const uint64_t key = (static_cast<uint64_t>(pixel_size) << 32) | codepoint;
  auto it = sprites_.find(key);
  if (it != sprites_.end()) return it->second;

  GlyphSprite sprite;
  TTF_Font* font = fonts_.At(pixel_size);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (font != nullptr &&
      TTF_GlyphMetrics32(font, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &maxy, &advance) == 0 &&
      maxx > minx && maxy > miny) {
    ++rasterised_;
    if (SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255})) {
      sprite.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      sprite.w = surface->w;
      sprite.h = surface->h;
      sprite.origin_x = std::max(0, -minx);
      SDL_FreeSurface(surface);
      if (sprite.texture) SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
    }
  }
  return sprites_.emplace(key, sprite).first->second;
}

}  // namespace ame

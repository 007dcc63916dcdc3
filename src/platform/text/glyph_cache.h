// White glyph textures per pixel size and code point, rasterised once and tinted per draw
// (colour and alpha modulation), so drawing text each frame rasterises nothing new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace ame {

class FontLibrary;

struct GlyphSprite {
  SDL_Texture* texture = nullptr;  // nullptr for glyphs with no ink (spaces)
  int w = 0;
  int h = 0;
  int origin_x = 0;  // pixels left of the pen position the texture starts
};

class GlyphCache {
 public:
  GlyphCache(SDL_Renderer* renderer, FontLibrary& fonts);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  const GlyphSprite& Get(int pixel_size, char32_t codepoint);
  void Clear();
  size_t size() const { return sprites_.size(); }
  // How many glyphs were rasterised since the start (tests and benchmarks watch it).
  uint64_t rasterised() const { return rasterised_; }

 private:
  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  std::unordered_map<uint64_t, GlyphSprite> sprites_;
  uint64_t rasterised_ = 0;
};

}  // namespace ame

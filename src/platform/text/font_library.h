// One font file opened at every pixel size the game draws or measures with. The file is
// mapped into memory once; each size is opened from there on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/text_layout.h"

typedef struct _TTF_Font TTF_Font;

namespace ame {

class FontLibrary {
 public:
  // nullptr with a message if the file cannot be read or is not a font SDL_ttf can open.
  static std::unique_ptr<FontLibrary> Open(const std::string& path, std::string* error);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  const std::string& path() const { return path_; }
  // The font at this pixel size (at least 1), opened on first use; nullptr if that fails.
  TTF_Font* At(int pixel_size);
  // Advance in pixels at this size (cached).
  int Advance(int pixel_size, char32_t codepoint);
  bool Provides(char32_t codepoint);
  // Closes the sizes other than those in `keep` (after a window resize, the old sizes are
  // no longer drawn).
  void CloseSizesExcept(const std::vector<int>& keep);
  size_t open_sizes() const { return fonts_.size(); }

 private:
  FontLibrary() = default;
  std::string path_;
  const uint8_t* data_ = nullptr;  // the mapped file
  size_t size_ = 0;
  std::unordered_map<int, TTF_Font*> fonts_;
  std::unordered_map<uint64_t, int> advances_;
  bool ttf_started_ = false;
};

// Advances in layout units for a font size in layout units: measured at the nearest whole
// pixel size and scaled, so that full-width glyphs keep exactly one em.
class ScaledAdvances : public GlyphAdvances {
 public:
  ScaledAdvances(FontLibrary& fonts, float font_size);
  float Advance(char32_t codepoint) override;
  int pixel_size() const { return pixel_size_; }

 private:
  FontLibrary& fonts_;
  int pixel_size_;
  float scale_;
};

}  // namespace ame

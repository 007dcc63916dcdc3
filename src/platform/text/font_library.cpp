/*
 * Serves SDL_ttf fonts of many pixel sizes from one memory-mapped file, and caches glyph advances
 * measured with them. Open maps the file and proves it usable by opening one size; At then adds
 * sizes on demand, and Advance and Provides go through it. The open fonts keep reading from the
 * mapping, so it must outlive them. ScaledAdvances turns whole-pixel advances into layout units
 * for fractional font sizes.
 */
#include "platform/text/font_library.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace ame {

// The object is built first and filled step by step, so on an early return its destructor undoes
// just the steps that were reached.
std::unique_ptr<FontLibrary> FontLibrary::Open(const std::string& path, std::string* error) {
  std::unique_ptr<FontLibrary> lib(new FontLibrary());
  lib->path_ = path;
  if (TTF_Init() != 0) {
    if (error) *error = std::string("SDL_ttf could not start: ") + TTF_GetError();
    return nullptr;
  }
  lib->ttf_started_ = true;
  // Mapped, not read: a Japanese font is several megabytes, and only the pages of the
  // glyphs drawn are ever touched.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // An empty file is refused here because mmap fails on a length of zero.
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) {
    if (fd >= 0) close(fd);
    if (error) *error = "cannot read the font file '" + path + "'";
    return nullptr;
  }
  void* mapped = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  if (mapped == MAP_FAILED) {
    if (error) *error = "cannot read the font file '" + path + "'";
    return nullptr;
  }
  lib->data_ = static_cast<const uint8_t*>(mapped);
  lib->size_ = static_cast<size_t>(st.st_size);
  // Opening a size is the test that this is a font at all. Size 16 is the one Provides uses, so
  // the work is not wasted.
  if (lib->At(16) == nullptr) {
    if (error) *error = "'" + path + "' is not a font SDL_ttf can open: " + TTF_GetError();
    return nullptr;
  }
  return lib;
}

FontLibrary::~FontLibrary() {
  // The order matters: fonts read from the mapping and need SDL_ttf running, so they close before
  // munmap and TTF_Quit.
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  fonts_.clear();
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_);
  if (ttf_started_) TTF_Quit();
}

TTF_Font* FontLibrary::At(int pixel_size) {
  pixel_size = std::max(1, pixel_size);
  auto it = fonts_.find(pixel_size);
  if (it != fonts_.end()) return it->second;
  SDL_RWops* rw = SDL_RWFromConstMem(data_, static_cast<int>(size_));
  if (rw == nullptr) return nullptr;
  // The 1 hands `rw` to SDL_ttf, which closes it with the font and also when opening fails. It
  // must not be freed here.
  TTF_Font* font = TTF_OpenFontRW(rw, 1, pixel_size);
  if (font == nullptr) return nullptr;
  fonts_.emplace(pixel_size, font);
  return font;
}

int FontLibrary::Advance(int pixel_size, char32_t codepoint) {
  pixel_size = std::max(1, pixel_size);
  // Size in the upper 32 bits, code point in the lower: size 16 with U+3042 gives 0x1000003042.
  const uint64_t key = (static_cast<uint64_t>(pixel_size) << 32) | codepoint;
  auto it = advances_.find(key);
  if (it != advances_.end()) return it->second;
  int advance = 0;
  TTF_Font* font = At(pixel_size);
  if (font == nullptr || TTF_GlyphMetrics32(font, static_cast<Uint32>(codepoint), nullptr, nullptr, nullptr,
                                            nullptr, &advance) != 0)
    advance = 0;
  // A failed measurement is cached as 0 too, so it is not tried again for each use.
  advances_.emplace(key, advance);
  return advance;
}

bool FontLibrary::Provides(char32_t codepoint) {
  TTF_Font* font = At(16);
  return font != nullptr && TTF_GlyphIsProvided32(font, static_cast<Uint32>(codepoint)) != 0;
}

// Pointers that At returned for a closed size dangle after this, so callers must fetch them again.
void FontLibrary::CloseSizesExcept(const std::vector<int>& keep) {
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    // Size 16 stays open for Provides even when it is not in `keep`.
    if (it->first == 16 || std::find(keep.begin(), keep.end(), it->first) != keep.end()) {
      ++it;
      continue;
    }
    TTF_CloseFont(it->second);
    it = fonts_.erase(it);
  }
  for (auto it = advances_.begin(); it != advances_.end();) {
    // Recovers the size from the key. Advances of size 16 do go unless it is in `keep`; they are
    // simply measured again when needed.
    const int size = static_cast<int>(it->first >> 32);
    if (std::find(keep.begin(), keep.end(), size) == keep.end()) it = advances_.erase(it);
    else ++it;
  }
}

// A font size of 20.4 measures at 20 pixels with scale 1.02, so a 20-pixel full-width advance
// becomes 20.4 again. Below half a pixel the size is held at 1, which avoids dividing by zero.
ScaledAdvances::ScaledAdvances(FontLibrary& fonts, float font_size)
    : fonts_(fonts), pixel_size_(std::max(1, static_cast<int>(std::lround(font_size)))),
      scale_(font_size / static_cast<float>(std::max(1, static_cast<int>(std::lround(font_size))))) {}

float ScaledAdvances::Advance(char32_t codepoint) {
  return static_cast<float>(fonts_.Advance(pixel_size_, codepoint)) * scale_;
}

}  // namespace ame

// Paints the draw list with SDL's renderer on the GPU (OpenGL, OpenGL ES, or WebGL in a
// browser): one texture per picture file, scaled by the GPU; the glyph atlas pages as
// textures; tints and opacity as colour and alpha modulation over premultiplied pixels.
// The whole frame is drawn every frame into a texture of the window's size, which is then
// shown with vsync and read back for screenshots. Only SDL_Renderer calls are made, so
// the same code runs on a desktop, a phone and in a browser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/render/draw_list.h"
#include "platform/text/glyph_cache.h"

namespace ame {

struct GpuPainterConfig {
  std::string assets_dir;
  bool vsync = true;
  std::function<void(const std::string&)> log;
};

// CPU time of the last frame, in seconds, split where the GPU driver takes over.
struct GpuFrameTimes {
  double submit = 0;   // pictures and glyph pages brought up to date, every step queued
  double present = 0;  // SDL's flush into GL, the driver, the swap
};

class GpuPainter : public PictureResolver {
 public:
  // nullptr with the reason when SDL gives no accelerated renderer for the window.
  static std::unique_ptr<GpuPainter> Create(SDL_Window* window, GpuPainterConfig config, std::string* error);
  ~GpuPainter() override;
  GpuPainter(const GpuPainter&) = delete;
  GpuPainter& operator=(const GpuPainter&) = delete;

  uint32_t Resolve(const std::string& path) override;
  // Whether Resolve has already been asked for the path (its texture made or found missing).
  bool Resolved(const std::string& path) const { return ids_.count(path) != 0; }
  void Paint(const DrawList& list, const GlyphCache& glyphs);
  // The last frame as 32-bit ARGB pixels; false before the first.
  bool ReadFrame(std::vector<uint32_t>* argb, int* width, int* height);

  // What GL says it runs on ("llvmpipe (LLVM 15.0.6, 256 bits)", a phone's GPU...), and
  // SDL's name for its renderer ("opengl", "opengles2").
  const std::string& gl_renderer() const { return gl_renderer_; }
  const std::string& sdl_driver() const { return sdl_driver_; }
  const GpuFrameTimes& last_frame_times() const { return times_; }
  uint64_t device_resets() const { return device_resets_; }
  size_t texture_count() const { return pictures_.size() + glyph_pages_.size() + discs_.size(); }

 private:
  GpuPainter(SDL_Window* window, GpuPainterConfig config) : window_(window), config_(std::move(config)) {}
  bool Init(std::string* error);
  void Log(const std::string& line) const;
  SDL_Texture* MakeTexture(const uint32_t* premultiplied, int w, int h);
  void UpdateGlyphPages(const GlyphCache& glyphs);
  SDL_Texture* Disc(float radius, int* size);
  void PaintStep(const DrawStep& step, const DrawList& list);
  // Decodes a picture file into a premultiplied texture; nullptr (logged) when it cannot.
  SDL_Texture* LoadTexture(const std::string& path, int* w, int* h);
  // After the GPU device was reset (a phone's app sent to the background) every texture is
  // gone: they are all made again, the pictures from their files.
  void RemakeTextures();
  static int WatchDeviceReset(void* self, SDL_Event* event);

  struct Picture {
    std::string path;
    SDL_Texture* texture = nullptr;  // nullptr after a device reset until drawn again
    int w = 0, h = 0;
  };
  struct GlyphPage {
    SDL_Texture* texture = nullptr;
    std::vector<uint8_t> uploaded;  // the coverage the texture holds
  };

  SDL_Window* window_;
  GpuPainterConfig config_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_BlendMode premultiplied_ = SDL_BLENDMODE_BLEND;
  std::string gl_renderer_, sdl_driver_;
  int max_texture_w_ = 0, max_texture_h_ = 0;
  std::unordered_map<std::string, uint32_t> ids_;  // path to picture number
  std::vector<Picture> pictures_;                  // by number - 1
  std::vector<GlyphPage> glyph_pages_;
  uint64_t glyphs_rasterised_ = UINT64_MAX, glyphs_generation_ = UINT64_MAX;
  std::unordered_map<int, SDL_Texture*> discs_;  // by radius in quarter pixels
  std::vector<uint32_t> scratch_;
  SDL_Texture* frame_ = nullptr;  // the frame, kept for reading back
  int frame_w_ = 0, frame_h_ = 0;
  bool has_frame_ = false;
  bool frame_failed_ = false;  // no frame texture could be made at this size
  bool device_reset_ = false;
  uint64_t device_resets_ = 0;
  GpuFrameTimes times_;
};

// True for GL drivers that rasterise on the CPU (Mesa's llvmpipe and softpipe, SwiftShader,
// the old swrast): there the software compositor costs far less.
bool IsSoftwareRasteriser(const std::string& gl_renderer);

// Whether the system shows any GPU device at all (on Linux desktops, /dev/dri or NVIDIA's
// device nodes; in a browser, a WebGL whose device is not a software rasteriser); true where
// that cannot be known cheaply (phones, other systems).
bool GpuDeviceVisible();

}  // namespace ame

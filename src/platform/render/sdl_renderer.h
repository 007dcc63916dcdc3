// The game's renderer on SDL2: one window, the 1080 x 1920 layout scaled into it with
// black bars, images through SDL2_image, Japanese labels through the text painter.
// Works on a real display and with SDL's offscreen driver (real pixels, no window).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL.h>

#include "platform/engine/engine.h"
#include "platform/render/screen_mapping.h"

namespace ame {

class FontLibrary;
class TextPainter;

struct SdlRendererConfig {
  std::string assets_dir;  // images are looked up relative to it
  std::string font_path;   // empty: the Japanese font fontconfig finds
  int window_width = 540;
  int window_height = 960;
  bool hidden = false;  // create the window hidden
  bool vsync = true;    // only used when the window is shown on a display
  // Developer log lines; stderr when empty.
  std::function<void(const std::string&)> log;
};

class SdlRenderer : public Renderer {
 public:
  // nullptr with a message when no window, renderer or font can be had.
  static std::unique_ptr<SdlRenderer> Create(SdlRendererConfig config, std::string* error);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void Draw(const std::vector<Element*>& roots) override;
  // PNG of the last presented frame at window resolution; false before the first frame.
  bool SaveScreenshot(const std::string& png_path) override;
  Vec2 WindowToLayout(int x, int y) const override;

  // The last presented frame as 32-bit ARGB pixels, row after row.
  bool ReadFrame(std::vector<uint32_t>* argb, int* width, int* height);
  void SetWindowSize(int width, int height);
  // Where the layout sits in the window for the next frame.
  ScreenMapping mapping() const;
  // Window rectangle of the glyph cell for a UTF-16 index of a label element's raw text.
  SDL_Rect GlyphRect(const Element& label_element, int utf16_index);

  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdl() const { return renderer_; }
  // The SDL render driver in use ("opengl", "software", ...).
  const std::string& driver() const { return driver_; }
  bool vsync() const { return vsync_; }
  TextPainter& text() { return *text_; }
  FontLibrary& fonts() { return *fonts_; }

 private:
  explicit SdlRenderer(SdlRendererConfig config);
  bool Init(std::string* error);
  void UpdateMapping();
  void DrawElement(const Element& element);
  void DrawImage(const std::string& path, const Color& tint, const SDL_FRect& dst, float crop_fraction);
  void DrawSlider(const SliderDrawable& slider, const SDL_FRect& dst);
  void FillRect(const SDL_FRect& dst, const Color& color);
  void FillCircle(float cx, float cy, float radius, const Color& color);
  struct SizedTexture {
    SDL_Texture* texture = nullptr;
    uint64_t last_used = 0;
  };
  // One picture: textures resampled to the window sizes it is drawn at, so each frame
  // copies them 1:1; the decoded file only while new sizes are being made.
  struct Picture {
    bool missing = false;
    int w = 0, h = 0;
    SDL_Surface* source = nullptr;  // ARGB8888
    uint64_t source_used = 0;
    SDL_Texture* full = nullptr;  // file size, linear filtering: pictures drawn larger than their file
    uint64_t full_used = 0;
    std::unordered_map<uint64_t, SizedTexture> sized;  // key: width << 32 | height
  };
  Picture* LoadPicture(const std::string& path);
  bool EnsureSource(const std::string& path, Picture& picture);
  SDL_Texture* SizedTextureFor(const std::string& path, Picture& picture, int w, int h);
  SDL_Texture* FullTexture(const std::string& path, Picture& picture);
  void DropUnusedTextures();
  SDL_FRect ToWindow(const Box& box) const;
  void Log(const std::string& line) const;

  SdlRendererConfig config_;
  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // every frame is drawn here, then presented, so it can be read back
  int frame_w_ = 0, frame_h_ = 0;
  bool has_frame_ = false;
  std::string driver_;
  bool vsync_ = false;
  ScreenMapping mapping_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<TextPainter> text_;
  std::unordered_map<std::string, Picture> pictures_;  // missing ones are logged once
  uint64_t frame_count_ = 0;
  std::vector<SDL_Vertex> circle_;
};

}  // namespace ame

#include "platform/render/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/text/font_finder.h"
#include "platform/text/font_library.h"
#include "platform/text/text_painter.h"

namespace ame {

namespace {

constexpr const char* kWindowTitle = "Ame 雨";
constexpr int kCircleSegments = 32;
// A window size keeps its resampled textures this many frames after its last use (~5 s),
// the decoded file is kept ~2 s after the last new size was made from it.
constexpr uint64_t kKeepSizedFrames = 300;
constexpr uint64_t kKeepSourceFrames = 120;
// More sizes than this for one picture (a zoom, say) draw from the file-size texture.
constexpr size_t kMaxSizesPerPicture = 64;
// Small pictures (rain drops) stay on one shared texture: the renderer batches copies
// of one texture, and 400 drops each on its own size would be 400 draw calls.
constexpr int kMinSizedArea = 96 * 96;

uint64_t SizeKey(int w, int h) { return (static_cast<uint64_t>(w) << 32) | static_cast<uint32_t>(h); }

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_Color ToSdl(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

bool HasDisplay(const char* driver) {
  const std::string name = driver ? driver : "";
  return name != "offscreen" && name != "dummy";
}

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::Create(SdlRendererConfig config, std::string* error) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer(std::move(config)));
  std::string message;
  if (!r->Init(&message)) {
    if (error) *error = message;
    return nullptr;
  }
  return r;
}

SdlRenderer::SdlRenderer(SdlRendererConfig config) : config_(std::move(config)) {}

bool SdlRenderer::Init(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("SDL video could not start: ") + SDL_GetError();
    return false;
  }
  video_started_ = true;
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    *error = std::string("SDL2_image has no PNG support: ") + IMG_GetError();
    return false;
  }

  const std::string font_path = FindJapaneseFont(config_.font_path, error);
  if (font_path.empty()) return false;
  std::string font_error;
  fonts_ = FontLibrary::Open(font_path, &font_error);
  if (!fonts_) {
    *error = font_error;
    return false;
  }

  const bool display = HasDisplay(SDL_GetCurrentVideoDriver());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, config_.window_width), std::max(1, config_.window_height), flags);
  if (window_ == nullptr) {
    *error = std::string("cannot create the game window: ") + SDL_GetError();
    return false;
  }

  // Pictures are scaled to their rectangles: smooth them. Glyphs are drawn 1:1 anyway.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  Uint32 render_flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  // Vsync paces the frame loop on a display; offscreen there is nothing to wait for.
  if (config_.vsync && display && !config_.hidden) render_flags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, render_flags);
  if (renderer_ == nullptr) {
    const std::string accelerated_error = SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) {
      *error = "no SDL renderer: accelerated failed (" + accelerated_error + "), software failed (" +
               SDL_GetError() + ")";
      return false;
    }
    Log("accelerated rendering unavailable (" + accelerated_error + "); drawing in software");
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  driver_ = info.name ? info.name : "";
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;

  text_ = std::make_unique<TextPainter>(renderer_, *fonts_);
  circle_.resize(kCircleSegments * 3);
  UpdateMapping();
  return true;
}

SdlRenderer::~SdlRenderer() {
  text_.reset();
  for (auto& [path, picture] : pictures_) {
    for (auto& [key, sized] : picture.sized) SDL_DestroyTexture(sized.texture);
    if (picture.full) SDL_DestroyTexture(picture.full);
    if (picture.source) SDL_FreeSurface(picture.source);
  }
  pictures_.clear();
  if (frame_) SDL_DestroyTexture(frame_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  fonts_.reset();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlRenderer::Log(const std::string& line) const {
  if (config_.log) config_.log(line);
  else std::fprintf(stderr, "renderer: %s\n", line.c_str());
}

void SdlRenderer::UpdateMapping() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  w = std::max(1, w);
  h = std::max(1, h);
  if (frame_ == nullptr || w != frame_w_ || h != frame_h_) {
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (frame_) SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    frame_w_ = w;
    frame_h_ = h;
    has_frame_ = false;
  }
  const ScreenMapping next = ScreenMapping::Fit(w, h);
  // Glyphs are rasterised for one scale; other sizes would only fill memory.
  if (next.scale != mapping_.scale && text_) text_->DropGlyphs();
  mapping_ = next;
}

ScreenMapping SdlRenderer::mapping() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return ScreenMapping::Fit(w, h);
}

void SdlRenderer::SetWindowSize(int width, int height) {
  SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
  UpdateMapping();
}

Vec2 SdlRenderer::WindowToLayout(int x, int y) const {
  // Pointer events come in window points; the drawable may have more pixels (high DPI).
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const ScreenMapping m = mapping();
  const float px = (static_cast<float>(x) + 0.5f) * static_cast<float>(m.window_w) / static_cast<float>(std::max(1, ww));
  const float py = (static_cast<float>(y) + 0.5f) * static_cast<float>(m.window_h) / static_cast<float>(std::max(1, wh));
  return m.ToLayout(px, py);
}

SDL_FRect SdlRenderer::ToWindow(const Box& box) const {
  return {mapping_.X(box.x), mapping_.Y(box.y), box.w * mapping_.scale, box.h * mapping_.scale};
}

void SdlRenderer::Draw(const std::vector<Element*>& roots) {
  UpdateMapping();
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Whatever reaches past the layout's edges stays out of the bars.
  const int x0 = static_cast<int>(std::lround(mapping_.offset_x));
  const int y0 = static_cast<int>(std::lround(mapping_.offset_y));
  const int x1 = static_cast<int>(std::lround(mapping_.X(kLayoutWidth)));
  const int y1 = static_cast<int>(std::lround(mapping_.Y(kLayoutHeight)));
  const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderSetClipRect(renderer_, &clip);
  for (const Element* root : roots)
    if (root != nullptr) DrawElement(*root);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  // A hidden window shows nothing: the frame stays in its texture until someone reads it.
  if (!config_.hidden) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }
  has_frame_ = true;
  text_->EndFrame();
  ++frame_count_;
  if (frame_count_ % 60 == 0) DropUnusedTextures();
}

void SdlRenderer::DropUnusedTextures() {
  for (auto& [path, picture] : pictures_) {
    for (auto it = picture.sized.begin(); it != picture.sized.end();) {
      if (frame_count_ - it->second.last_used > kKeepSizedFrames) {
        SDL_DestroyTexture(it->second.texture);
        it = picture.sized.erase(it);
      } else {
        ++it;
      }
    }
    if (picture.full && frame_count_ - picture.full_used > kKeepSizedFrames) {
      SDL_DestroyTexture(picture.full);
      picture.full = nullptr;
    }
    if (picture.source && frame_count_ - picture.source_used > kKeepSourceFrames) {
      SDL_FreeSurface(picture.source);
      picture.source = nullptr;
    }
  }
}

void SdlRenderer::DrawElement(const Element& element) {
  if (element.dead() || !element.active_self()) return;
  if (const Drawable* d = element.drawable()) {
    const Box box = element.engine().WorldBox(element);
    switch (d->kind()) {
      case DrawKind::Image:
        DrawImage(static_cast<const ImageDrawable*>(d)->image, d->color, ToWindow(box), 1.0f);
        break;
      case DrawKind::Colour:
        FillRect(ToWindow(box), d->color);
        break;
      case DrawKind::Text:
        text_->Draw(*static_cast<const TextLabel*>(d), box, mapping_);
        break;
      case DrawKind::Slider:
        DrawSlider(*static_cast<const SliderDrawable*>(d), ToWindow(box));
        break;
    }
  }
  for (const auto& child : element.children()) DrawElement(*child);
}

SdlRenderer::Picture* SdlRenderer::LoadPicture(const std::string& path) {
  auto it = pictures_.find(path);
  if (it == pictures_.end()) {
    it = pictures_.emplace(path, Picture{}).first;
    if (!EnsureSource(path, it->second)) it->second.missing = true;
  }
  return it->second.missing ? nullptr : &it->second;
}

bool SdlRenderer::EnsureSource(const std::string& path, Picture& picture) {
  picture.source_used = frame_count_;
  if (picture.source) return true;
  const std::string full = (std::filesystem::path(config_.assets_dir) / path).string();
  SDL_Surface* loaded = IMG_Load(full.c_str());
  SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (loaded) SDL_FreeSurface(loaded);
  if (argb == nullptr) {
    Log("missing image '" + path + "' (" + IMG_GetError() + "); drawn as a magenta box");
    return false;
  }
  picture.source = argb;
  picture.w = argb->w;
  picture.h = argb->h;
  return true;
}

SDL_Texture* SdlRenderer::FullTexture(const std::string& path, Picture& picture) {
  picture.full_used = frame_count_;
  if (picture.full) return picture.full;
  if (!EnsureSource(path, picture)) return nullptr;
  picture.full = SDL_CreateTextureFromSurface(renderer_, picture.source);
  if (picture.full) {
    SDL_SetTextureBlendMode(picture.full, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(picture.full, SDL_ScaleModeLinear);
  }
  return picture.full;
}

SDL_Texture* SdlRenderer::SizedTextureFor(const std::string& path, Picture& picture, int w, int h) {
  const uint64_t key = SizeKey(w, h);
  auto it = picture.sized.find(key);
  if (it != picture.sized.end()) {
    it->second.last_used = frame_count_;
    return it->second.texture;
  }
  if (picture.sized.size() >= kMaxSizesPerPicture) return nullptr;
  if (!EnsureSource(path, picture)) return nullptr;
  SDL_Texture* texture = nullptr;
  if (w == picture.w && h == picture.h) {
    texture = SDL_CreateTextureFromSurface(renderer_, picture.source);
  } else {
    // Resampled once here the way linear sampling would per frame, so it looks the same.
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (scaled && SDL_SoftStretchLinear(picture.source, nullptr, scaled, nullptr) == 0)
      texture = SDL_CreateTextureFromSurface(renderer_, scaled);
    if (scaled) SDL_FreeSurface(scaled);
  }
  if (texture == nullptr) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  picture.sized.emplace(key, SizedTexture{texture, frame_count_});
  return texture;
}

void SdlRenderer::DrawImage(const std::string& path, const Color& tint, const SDL_FRect& dst, float crop_fraction) {
  if (tint.a <= 0.0f || crop_fraction <= 0.0f) return;
  Picture* picture = LoadPicture(path);
  if (picture == nullptr) {
    FillRect({dst.x, dst.y, dst.w * crop_fraction, dst.h}, Color{1.0f, 0.0f, 1.0f, 1.0f});
    return;
  }
  if (dst.w <= 0.0f || dst.h <= 0.0f) return;
  const SDL_Color c = ToSdl(tint);
  const int w = std::max(1, static_cast<int>(std::lround(dst.w)));
  const int h = std::max(1, static_cast<int>(std::lround(dst.h)));
  // Shrunk or 1:1: a texture of exactly the drawn size, copied pixel for pixel.
  const bool shrunk = w <= picture->w && h <= picture->h && w * h >= kMinSizedArea;
  SDL_Texture* sized = shrunk ? SizedTextureFor(path, *picture, w, h) : nullptr;
  if (sized) {
    SDL_SetTextureColorMod(sized, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(sized, c.a);
    const int x = static_cast<int>(std::lround(dst.x));
    const int y = static_cast<int>(std::lround(dst.y));
    const int part_w = crop_fraction >= 1.0f ? w : std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * crop_fraction)));
    const SDL_Rect src{0, 0, part_w, h};
    const SDL_Rect out{x, y, part_w, h};
    SDL_RenderCopy(renderer_, sized, &src, &out);
    return;
  }
  SDL_Texture* texture = FullTexture(path, *picture);
  if (texture == nullptr) return;
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  if (crop_fraction >= 1.0f) {
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    return;
  }
  const SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(picture->w) * crop_fraction))), picture->h};
  const SDL_FRect part{dst.x, dst.y, dst.w * crop_fraction, dst.h};
  SDL_RenderCopyF(renderer_, texture, &src, &part);
}

void SdlRenderer::FillRect(const SDL_FRect& dst, const Color& color) {
  if (color.a <= 0.0f || dst.w <= 0.0f || dst.h <= 0.0f) return;
  const SDL_Color c = ToSdl(color);
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer_, &dst);
}

void SdlRenderer::FillCircle(float cx, float cy, float radius, const Color& color) {
  if (color.a <= 0.0f || radius <= 0.0f) return;
  const SDL_Color c = ToSdl(color);
  constexpr float kTau = 6.28318530718f;
  for (int i = 0; i < kCircleSegments; ++i) {
    const float a0 = kTau * static_cast<float>(i) / kCircleSegments;
    const float a1 = kTau * static_cast<float>(i + 1) / kCircleSegments;
    circle_[static_cast<size_t>(i) * 3 + 0] = {{cx, cy}, c, {0, 0}};
    circle_[static_cast<size_t>(i) * 3 + 1] = {{cx + radius * std::cos(a0), cy + radius * std::sin(a0)}, c, {0, 0}};
    circle_[static_cast<size_t>(i) * 3 + 2] = {{cx + radius * std::cos(a1), cy + radius * std::sin(a1)}, c, {0, 0}};
  }
  SDL_RenderGeometry(renderer_, nullptr, circle_.data(), static_cast<int>(circle_.size()), nullptr, 0);
}

void SdlRenderer::DrawSlider(const SliderDrawable& slider, const SDL_FRect& dst) {
  if (slider.color.a <= 0.0f) return;
  const float f = slider.Fraction();
  FillRect(dst, Mul(slider.back_color, slider.color));
  if (!slider.fill_image.empty()) {
    DrawImage(slider.fill_image, Mul(slider.fill_color, slider.color), dst, f);
  } else {
    FillRect({dst.x, dst.y, dst.w * f, dst.h}, Mul(slider.fill_color, slider.color));
  }
  if (slider.interactive) {
    const float radius = std::max(dst.h * 0.75f, 6.0f);
    FillCircle(dst.x + dst.w * f, dst.y + dst.h * 0.5f, radius, Mul(Color{1.0f, 1.0f, 1.0f, 1.0f}, slider.color));
  }
}

bool SdlRenderer::ReadFrame(std::vector<uint32_t>* argb, int* width, int* height) {
  if (!has_frame_ || frame_ == nullptr) return false;
  argb->resize(static_cast<size_t>(frame_w_) * static_cast<size_t>(frame_h_));
  SDL_SetRenderTarget(renderer_, frame_);
  const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(), frame_w_ * 4);
  SDL_SetRenderTarget(renderer_, nullptr);
  if (rc != 0) {
    Log(std::string("cannot read the frame back: ") + SDL_GetError());
    return false;
  }
  *width = frame_w_;
  *height = frame_h_;
  return true;
}

bool SdlRenderer::SaveScreenshot(const std::string& png_path) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!ReadFrame(&pixels, &w, &h)) {
    Log("no frame to save as '" + png_path + "' yet");
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return false;
  const bool ok = IMG_SavePNG(surface, png_path.c_str()) == 0;
  if (!ok) Log("cannot write screenshot '" + png_path + "': " + IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

SDL_Rect SdlRenderer::GlyphRect(const Element& label_element, int utf16_index) {
  const TextLabel* label = label_element.label();
  if (label == nullptr) return SDL_Rect{0, 0, 0, 0};
  UpdateMapping();
  return text_->GlyphRect(*label, label_element.engine().WorldBox(label_element), mapping_, utf16_index);
}

}  // namespace ame

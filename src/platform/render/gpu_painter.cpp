/*
 * Draws a list of steps with SDL's accelerated renderer into a texture the size of the window,
 * then copies that texture to the window and presents it. The texture outlives the present, which
 * is what lets ReadFrame fetch the pixels later. Pictures, glyph pages and knob discs are kept as
 * textures of premultiplied pixels and share one blend mode. Resolve hands out the picture numbers
 * that PaintStep looks up, so a list must be built with this same painter as its resolver. A
 * device reset only raises a flag; the next Paint drops the textures and they are made again as
 * needed.
 */
#include "platform/render/gpu_painter.h"

#include <SDL_image.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ame {
namespace {

constexpr int kRendererName = 0x1F01;  // GL_RENDERER

#if defined(_WIN32)
// GL functions on Windows use this calling convention, and a pointer type without it would corrupt
// the stack in 32-bit builds.
#define AME_GL_CALL __stdcall
#else
#define AME_GL_CALL
#endif

#ifdef __EMSCRIPTEN__
// WebGL calls itself "WebKit WebGL" on every device; the browser names the device behind it
// only through the debug-renderer extension, where it offers that (Chromium does). It is read
// on a throwaway canvas: once the game's canvas has a WebGL context it can never take the
// compositor's 2D one, so the choice has to be made before.
EM_JS(int, ame_webgl_device_name, (char* out, int size), {
  try {
    var canvas = document.createElement("canvas");
    var gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
    if (!gl) return -1;
    var ext = gl.getExtension("WEBGL_debug_renderer_info");
    var name = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : "";
    var lose = gl.getExtension("WEBGL_lose_context");
    // Browsers limit how many WebGL contexts may live at once, so this one is given up without
    // waiting for garbage collection.
    if (lose) lose.loseContext();
    if (!name) return 0;
    // Writes no more than `size` bytes, the ending zero included, so a long name is cut to fit.
    stringToUTF8(String(name), out, size);
    return 1;
  } catch (e) {
    return -1;
  }
});

// -1 without WebGL, 0 when the browser does not name the device, 1 with its name.
int WebglDevice(std::string* name) {
  // `name` is written only when the result is 1; in the other cases the caller's string stays as
  // it was.
  char device[256] = {};
  const int found = ame_webgl_device_name(device, sizeof device);
  if (found == 1) *name = device;
  return found;
}
#endif

// The GL driver's own name for itself; glGetString is in every GL, GL ES and WebGL.
std::string GlRendererName() {
  using GetString = const unsigned char*(AME_GL_CALL*)(unsigned int);
  // Needs a current GL context, so Init calls it only after the renderer exists. Without the
  // function or without a name the result starts out empty.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get == nullptr) return {};
  const unsigned char* name = get(kRendererName);
  std::string result = name ? reinterpret_cast<const char*>(name) : std::string();
#ifdef __EMSCRIPTEN__
  std::string device;
  // The device goes in brackets behind the general name, where the substring search of
  // IsSoftwareRasteriser can find it too.
  if (WebglDevice(&device) == 1 && !device.empty()) result += " (" + device + ")";
#endif
  return result;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

uint8_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128u;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Opaque pixels come back untouched, the common case in many pictures. 0x80FF0000 becomes
// 0x80800000, and a fully transparent pixel becomes 0, so its hidden colour cannot bleed into
// neighbours when the texture is filtered.
uint32_t Premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255u) return p;
  return (a << 24) | static_cast<uint32_t>(Mul255((p >> 16) & 0xFF, a)) << 16 |
         static_cast<uint32_t>(Mul255((p >> 8) & 0xFF, a)) << 8 | Mul255(p & 0xFF, a);
}

}  // namespace

// Looks for known names anywhere in the string, ignoring case, as drivers add versions and other
// details around them. An unknown or empty name counts as hardware.
bool IsSoftwareRasteriser(const std::string& gl_renderer) {
  std::string name = gl_renderer;
  // Taken as unsigned char because tolower is undefined for negative values, which plain char can
  // hold.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast", "gdi generic",
                           "microsoft basic render"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

// Answers without creating a renderer. On Linux it looks for device files, in the browser it asks
// a throwaway context, and elsewhere it assumes that there is a GPU.
bool GpuDeviceVisible() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  // With the error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return false;
#elif defined(__EMSCRIPTEN__)
  std::string device;
  const int found = WebglDevice(&device);
  // A browser that has WebGL but keeps the device's name to itself gets the benefit of the doubt.
  return found == 0 || (found == 1 && !IsSoftwareRasteriser(device));
#else
  return true;
#endif
}

// When Init fails, the half-built painter is destroyed here along with any renderer it made, and
// the caller gets null with the reason in `error`, which must not be null.
std::unique_ptr<GpuPainter> GpuPainter::Create(SDL_Window* window, GpuPainterConfig config, std::string* error) {
  std::unique_ptr<GpuPainter> p(new GpuPainter(window, std::move(config)));
  if (!p->Init(error)) return nullptr;
  return p;
}

bool GpuPainter::Init(std::string* error) {
  // Steps are queued and sent to GL in one go at the end of the frame.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // Render targets are required, not optional, because every frame is painted into a texture
  // first.
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (config_.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  if (renderer_ == nullptr) {
    *error = std::string("no GPU renderer for the window: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  sdl_driver_ = info.name ? info.name : "";
  // Checked after creation as well, so that a software renderer is refused even if SDL hands one
  // out.
  if (sdl_driver_ == "software" || (info.flags & SDL_RENDERER_ACCELERATED) == 0) {
    *error = "SDL offers only its software renderer for the window";
    return false;
  }
  // A driver may report 0 for no stated limit; 2048 is then assumed, and larger pictures are
  // shrunk in LoadTexture.
  max_texture_w_ = info.max_texture_width > 0 ? info.max_texture_width : 2048;
  max_texture_h_ = info.max_texture_height > 0 ? info.max_texture_height : 2048;
  gl_renderer_ = GlRendererName();
  // The result is source + destination * (1 - source alpha), for colour and alpha alike. The
  // source is not multiplied by its alpha again, since premultiplied pixels already hold that
  // product.
  premultiplied_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  // Does two jobs: it sets the mode used by every later fill, and it finds out now whether the
  // driver supports the mode at all.
  if (SDL_SetRenderDrawBlendMode(renderer_, premultiplied_) != 0) {
    *error = std::string("the GPU renderer cannot blend premultiplied pixels: ") + SDL_GetError();
    return false;
  }
  // Registered last, once nothing can fail any more. SDL keeps the raw `this`, so the painter must
  // stay at one address until its destructor removes the watch.
  SDL_AddEventWatch(&GpuPainter::WatchDeviceReset, this);
  return true;
}

GpuPainter::~GpuPainter() {
  // Removed first, so that no event can reach a painter that is being taken down.
  SDL_DelEventWatch(&GpuPainter::WatchDeviceReset, this);
  // The textures go with the renderer.
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void GpuPainter::Log(const std::string& line) const {
  // The line is passed as an argument, not as the format, so a percent sign in a file name is
  // printed as it is.
  if (config_.log) config_.log(line);
  else SDL_Log("renderer: %s", line.c_str());
}

// Rows must be packed with no padding, as the pitch is w * 4. The pixels are copied, so the caller
// may reuse its buffer; the returned texture is the caller's to keep, or null on failure.
SDL_Texture* GpuPainter::MakeTexture(const uint32_t* premultiplied, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (t == nullptr) return nullptr;
  SDL_UpdateTexture(t, nullptr, premultiplied, w * 4);
  SDL_SetTextureBlendMode(t, premultiplied_);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

// A number is the position in pictures_ plus one, because 0 means missing: the first picture
// loaded gets 1. Entries are never removed, so numbers stay valid. Failures are remembered too,
// which keeps a missing file from being read and logged again each frame.
uint32_t GpuPainter::Resolve(const std::string& path) {
  auto it = ids_.find(path);
  if (it != ids_.end()) return it->second;
  uint32_t id = kMissing;
  Picture picture;
  picture.path = path;
  picture.texture = LoadTexture(path, &picture.w, &picture.h);
  if (picture.texture != nullptr) {
    pictures_.push_back(std::move(picture));
    id = static_cast<uint32_t>(pictures_.size());
  }
  ids_.emplace(path, id);
  return id;
}

SDL_Texture* GpuPainter::LoadTexture(const std::string& path, int* w, int* h) {
  const std::string full = (std::filesystem::path(config_.assets_dir) / path).string();
  SDL_Surface* loaded = IMG_Load(full.c_str());
  SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (loaded) SDL_FreeSurface(loaded);
  // Catches both a file that did not load and one that could not be converted.
  if (argb == nullptr) {
    Log("missing image '" + path + "' (" + IMG_GetError() + "); drawn as a magenta box");
    return nullptr;
  }
  // A picture beyond the GPU's largest texture is made smaller once, on the CPU.
  if (argb->w > max_texture_w_ || argb->h > max_texture_h_) {
    // One factor for both sides keeps the proportions: 8192x2048 with a limit of 4096 gives 0.5
    // and so 4096x1024. The max below keeps a very thin picture at least one pixel wide or high.
    const double k =
        std::min(static_cast<double>(max_texture_w_) / argb->w, static_cast<double>(max_texture_h_) / argb->h);
    const int sw = std::max(1, static_cast<int>(argb->w * k)), sh = std::max(1, static_cast<int>(argb->h * k));
    SDL_Surface* smaller = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (smaller && SDL_SoftStretchLinear(argb, nullptr, smaller, nullptr) == 0) {
      Log("image '" + path + "' is larger than the GPU's textures; drawn from a smaller copy");
      SDL_FreeSurface(argb);
      argb = smaller;
    } else if (smaller) {
      SDL_FreeSurface(smaller);
    }
  }
  scratch_.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  for (int y = 0; y < argb->h; ++y) {
    // Surface rows may be padded, so each is found through the pitch, while scratch_ is packed as
    // MakeTexture expects.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    uint32_t* out = &scratch_[static_cast<size_t>(y) * static_cast<size_t>(argb->w)];
    for (int x = 0; x < argb->w; ++x) out[x] = Premultiply(row[x]);
  }
  SDL_Texture* texture = MakeTexture(scratch_.data(), argb->w, argb->h);
  if (texture == nullptr) Log("image '" + path + "' cannot become a texture (" + SDL_GetError() + "); not drawn");
  *w = argb->w;
  *h = argb->h;
  SDL_FreeSurface(argb);
  // The buffer is kept for the next picture unless it grew past 1048576 pixels, which is 4 MiB;
  // then its memory is given back.
  if (scratch_.size() > (size_t{1} << 20)) scratch_ = {};
  return texture;
}

// Only notes the reset, leaving the textures alone until Paint reaches a point where none is in
// use. SDL ignores the value an event watch returns.
int GpuPainter::WatchDeviceReset(void* self, SDL_Event* event) {
  if (event->type == SDL_RENDER_DEVICE_RESET) static_cast<GpuPainter*>(self)->device_reset_ = true;
  return 0;
}

// Picture entries stay in place with their texture set to null, so numbers held in ids_ and in
// existing lists still fit. PaintStep reloads each one when it is next drawn.
void GpuPainter::RemakeTextures() {
  device_reset_ = false;
  ++device_resets_;
  Log("the GPU device was reset; every texture is made again");
  for (Picture& p : pictures_) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = nullptr;  // loaded again from its file when next drawn
  }
  for (GlyphPage& page : glyph_pages_) SDL_DestroyTexture(page.texture);
  glyph_pages_.clear();
  // A count the cache will not reach, so the next UpdateGlyphPages cannot take its early way out.
  glyphs_rasterised_ = UINT64_MAX;
  for (auto& [key, disc] : discs_) SDL_DestroyTexture(disc);
  discs_.clear();
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  // The old picture went with its texture, so ReadFrame refuses until another Paint has finished.
  has_frame_ = false;
}

// Brings the page textures in line with the cache. The counters make an unchanged frame cheap;
// otherwise each page is compared row by row with the copy of what was last sent.
void GpuPainter::UpdateGlyphPages(const GlyphCache& glyphs) {
  if (glyphs.rasterised() == glyphs_rasterised_ && glyphs.generation() == glyphs_generation_ &&
      glyphs.page_count() == glyph_pages_.size())
    return;
  glyphs_rasterised_ = glyphs.rasterised();
  glyphs_generation_ = glyphs.generation();
  constexpr int kSize = GlyphCache::kPageSize;
  while (glyph_pages_.size() > glyphs.page_count()) {
    SDL_DestroyTexture(glyph_pages_.back().texture);
    glyph_pages_.pop_back();
  }
  for (size_t i = 0; i < glyphs.page_count(); ++i) {
    // Pages are added strictly in order, so index i is at most one past the end here.
    if (i == glyph_pages_.size()) {
      GlyphPage page;
      page.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
      if (page.texture == nullptr) {
        Log(std::string("no texture for a glyph page: ") + SDL_GetError());
        // The page count now differs from the cache's, so the next frame gets past the early
        // return and tries again.
        return;
      }
      SDL_SetTextureBlendMode(page.texture, premultiplied_);
      // Glyphs are drawn at their atlas size, pixel for pixel, so filtering could only blur them.
      SDL_SetTextureScaleMode(page.texture, SDL_ScaleModeNearest);
      page.uploaded.assign(static_cast<size_t>(kSize) * kSize, 1);  // differs from any page: sent whole
      glyph_pages_.push_back(std::move(page));
    }
    GlyphPage& page = glyph_pages_[i];
    const uint8_t* now = glyphs.page(static_cast<int>(i));
    // Only the rows that gained glyphs since the last upload are sent.
    int first = -1, last = -1;
    for (int y = 0; y < kSize; ++y) {
      const size_t at = static_cast<size_t>(y) * kSize;
      if (std::memcmp(now + at, page.uploaded.data() + at, kSize) != 0) {
        if (first < 0) first = y;
        last = y;
      }
    }
    if (first < 0) continue;
    // One block from the first to the last changed row is sent: changes in rows 10 and 40 send 31
    // rows, the unchanged ones between them included.
    const int rows = last - first + 1;
    scratch_.resize(static_cast<size_t>(rows) * kSize);
    const uint8_t* src = now + static_cast<size_t>(first) * kSize;
    // Repeats the coverage byte in all four channels: 0x80 becomes 0x80808080. PaintStep then
    // colours the white glyph by modulation.
    for (size_t k = 0; k < scratch_.size(); ++k) scratch_[k] = 0x01010101u * src[k];  // white, premultiplied
    const SDL_Rect rect{0, first, kSize, rows};
    SDL_UpdateTexture(page.texture, &rect, scratch_.data(), kSize * 4);
    // Remembers what was sent, as the base for the next comparison. Rows outside the block were
    // equal already.
    std::memcpy(page.uploaded.data() + static_cast<size_t>(first) * kSize, src, static_cast<size_t>(rows) * kSize);
  }
}

// Returns a white disc, cached by radius in quarter pixels so that small differences share a
// texture: 6.1 gives key 24 and is drawn as 6.0. The side is the diameter plus 4, here 16, which
// leaves room for the rim. `size` is set even when the texture is null.
SDL_Texture* GpuPainter::Disc(float radius, int* size) {
  const int key = std::max(1, static_cast<int>(std::lround(radius * 4.0f)));
  const float r = static_cast<float>(key) / 4.0f;
  const int n = static_cast<int>(std::ceil(2.0f * r)) + 4;
  *size = n;
  auto it = discs_.find(key);
  if (it != discs_.end()) return it->second;
  // Coverage from the distance to the edge: a smooth rim one pixel wide, as the compositor draws it.
  std::vector<uint32_t> px(static_cast<size_t>(n) * static_cast<size_t>(n));
  const float c = static_cast<float>(n) * 0.5f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      // Full half a pixel inside the edge, half on the edge itself and zero half a pixel outside,
      // measured from each pixel's centre.
      const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      px[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)] =
          0x01010101u * static_cast<uint32_t>(std::lround(cover * 255.0f));
    }
  SDL_Texture* t = MakeTexture(px.data(), n, n);
  discs_.emplace(key, t);
  return t;
}

// Paints the whole list every time. Resets come first, then the frame texture, then the glyph
// pages, because the steps draw from or into all of these.
void GpuPainter::Paint(const DrawList& list, const GlyphCache& glyphs) {
  const auto start = std::chrono::steady_clock::now();
  if (device_reset_) RemakeTextures();
  // This size has failed before, so it is not tried again until the window's size changes.
  if (frame_ == nullptr && frame_w_ == list.window_w && frame_h_ == list.window_h && frame_failed_) return;
  if (frame_ == nullptr || frame_w_ != list.window_w || frame_h_ != list.window_h) {
    frame_failed_ = false;
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, list.window_w,
                               list.window_h);
    frame_w_ = list.window_w;
    frame_h_ = list.window_h;
    has_frame_ = false;
    if (frame_ == nullptr) {
      // Logged once per size: a window larger than the GPU's textures draws nothing.
      frame_failed_ = true;
      Log("no texture for a frame of " + std::to_string(frame_w_) + "x" + std::to_string(frame_h_) + ": " +
          SDL_GetError());
      return;
    }
    // The finished frame replaces what the window held; blending would mix the two.
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
  }
  // Must precede the steps, whose glyphs may have been added to the atlas while this list was
  // being built.
  UpdateGlyphPages(glyphs);
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderSetClipRect(renderer_, &list.layout);  // the letterbox stays black
  for (const DrawStep& step : list.steps) PaintStep(step, list);
  SDL_RenderSetClipRect(renderer_, nullptr);
  const auto queued = std::chrono::steady_clock::now();
  // From here on drawing goes to the window, so the copy below must come after this switch.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  has_frame_ = true;
  const auto end = std::chrono::steady_clock::now();
  // Submit covers preparing and queueing the steps; present covers the copy and SDL_RenderPresent,
  // including any wait for vsync.
  times_.submit = Seconds(start, queued);
  times_.present = Seconds(queued, end);
}

void GpuPainter::PaintStep(const DrawStep& step, const DrawList& list) {
  switch (step.kind) {
    case DrawStepKind::Fill: {
      const uint32_t c = step.colour;
      SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c),
                             static_cast<Uint8>(c >> 24));
      // The colour is already premultiplied and the draw blend mode was set once in Init, so
      // nothing more is needed for transparency.
      SDL_RenderFillRect(renderer_, &step.bounds);
      break;
    }
    case DrawStepKind::Picture: {
      // Lets only numbers from 1 to the count of pictures through, which makes the subtraction
      // below a valid index.
      if (step.picture == kMissing || step.picture > pictures_.size()) break;
      Picture& p = pictures_[step.picture - 1];
      // The texture is null after a device reset; it is loaded again here, and the step is skipped
      // if that fails.
      if (p.texture == nullptr && (p.texture = LoadTexture(p.path, &p.w, &p.h)) == nullptr) break;
      const DrawTint& t = step.tint;
      // Premultiplied: the colour channels carry the opacity too.
      SDL_SetTextureColorMod(p.texture, Mul255(t.r, t.a), Mul255(t.g, t.a), Mul255(t.b, t.a));
      SDL_SetTextureAlphaMod(p.texture, t.a);
      SDL_Rect src{0, 0, p.w, p.h};
      if (step.shown_w < step.dst.w)
        src.w = std::max(1, static_cast<int>(std::lround(static_cast<double>(p.w) * step.shown_w / step.dst.w)));
      const SDL_Rect dst{step.dst.x, step.dst.y, step.shown_w, step.dst.h};
      SDL_RenderCopy(renderer_, p.texture, &src, &dst);
      break;
    }
    case DrawStepKind::Glyphs:
      for (uint32_t i = step.glyph_begin; i < step.glyph_end; ++i) {
        const GlyphBlit& g = list.glyphs[i];
        // A page whose texture could not be made leaves its glyphs out instead of reading past the
        // end.
        if (g.page < 0 || static_cast<size_t>(g.page) >= glyph_pages_.size()) continue;
        SDL_Texture* page = glyph_pages_[static_cast<size_t>(g.page)].texture;
        // The glyph's colour is straight, so it is multiplied by its alpha here; the top byte of
        // the colour is not used.
        SDL_SetTextureColorMod(page, Mul255((g.colour >> 16) & 0xFF, g.alpha), Mul255((g.colour >> 8) & 0xFF, g.alpha),
                               Mul255(g.colour & 0xFF, g.alpha));
        SDL_SetTextureAlphaMod(page, g.alpha);
        const SDL_Rect dst{g.x, g.y, g.src.w, g.src.h};
        SDL_RenderCopy(renderer_, page, &g.src, &dst);
      }
      break;
    case DrawStepKind::Circle: {
      int n = 0;
      SDL_Texture* disc = Disc(step.radius, &n);
      if (disc == nullptr) break;
      const uint32_t c = step.colour;
      // Unlike a glyph's colour, this one is premultiplied already and goes in as it is; scaling
      // it again would darken the knob.
      SDL_SetTextureColorMod(disc, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
      SDL_SetTextureAlphaMod(disc, static_cast<Uint8>(c >> 24));
      const float half = static_cast<float>(n) * 0.5f;
      // The whole texture, margin included, is centred on the knob. Float coordinates let it move
      // by less than a pixel.
      const SDL_FRect dst{step.cx - half, step.cy - half, static_cast<float>(n), static_cast<float>(n)};
      SDL_RenderCopyF(renderer_, disc, nullptr, &dst);
      break;
    }
  }
}

// Gives the last painted frame as packed rows. It returns false before the first Paint and after a
// reset until the next one; width and height are written only on success, though the vector may
// have been resized.
bool GpuPainter::ReadFrame(std::vector<uint32_t>* argb, int* width, int* height) {
  if (!has_frame_ || frame_ == nullptr) return false;
  argb->resize(static_cast<size_t>(frame_w_) * static_cast<size_t>(frame_h_));
  // SDL reads from the current target, so the frame is selected for the read and the window put
  // back before the result is looked at, on failure too.
  SDL_SetRenderTarget(renderer_, frame_);
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(), frame_w_ * 4) == 0;
  SDL_SetRenderTarget(renderer_, nullptr);
  if (!ok) {
    Log(std::string("cannot read the frame back: ") + SDL_GetError());
    return false;
  }
  // Makes every pixel opaque, whatever alpha the blending left in the frame.
  for (uint32_t& p : *argb) p |= 0xFF000000u;
  *width = frame_w_;
  *height = frame_h_;
  return true;
}

}  // namespace ame

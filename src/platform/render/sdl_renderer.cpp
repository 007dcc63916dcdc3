// The SDL renderer and its software compositor. Sections, in order (each later one opens
// with a "// ----" line):
//   - small helpers (PNG headers, sizes), then start-up: the window, the choice of painter
//     (GPU or compositor), the letterbox mapping
//   - "The frame's steps": the draw list turned into steps, pictures prepared per screen load
//   - "Pictures": files, decoding (or the half-size file), resampling to a drawn size
//   - "Painting": changed rectangles painted step by step, presenting only those
//   - "Reading the frame": ReadFrame, screenshots, glyph rectangles for tests
#include "platform/render/sdl_renderer.h"

#include <SDL_image.h>

#include <chrono>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/render/picture_decoder.h"
#include "platform/text/font_finder.h"
#include "platform/text/font_library.h"

namespace ame {
namespace {

constexpr const char* kWindowTitle = "Ame 雨";
// A drawn size keeps its resampled pixels this many frames after its last use (~5 s).
constexpr uint64_t kKeepSizedFrames = 300;
// Sizes one picture may hold at once (the rain drops come in a couple of hundred).
constexpr size_t kMaxSizesPerPicture = 512;
constexpr int kBandRows = 64;
// Rectangles up to this wide are copied from an opaque picture's columns (see Sized::strips),
// for pictures of at least this many pixels.
constexpr int kNarrowRect = 32;
constexpr int kStripsFrom = 256 * 256;
// Pixels in a 64-byte cache line: the rows of a picture no wider lie one after another.
constexpr int kCacheLinePixels = 16;
// Frames a picture prepared ahead waits for the decoder's thread before it is decoded on
// the game thread after all.
constexpr int kAheadWaitFrames = 2;
// A picture is resampled to its drawn size; beyond this (64 MB) it is not drawn at all.
constexpr int64_t kMaxPicturePixels = int64_t{16} << 20;

// Translucent pictures up to this many pixels get a copy faded at a steady opacity.
constexpr size_t kFadedCopyUpTo = 64 * 1024;
// Pictures smaller than this hide too little under them to be worth a search.
constexpr int kCoreFrom = 32;

// The largest rectangle of opaque pixels among the rows' opaque runs through the middle
// column: a button's face without its rounded corners, a figure's body. Found once, when a
// picture is made at a size; what a step covers with it is never painted under it again.
SDL_Rect OpaqueCore(const uint32_t* pixels, int w, int h) {
  if (w < kCoreFrom || h < kCoreFrom) return {0, 0, 0, 0};
  const int middle = w / 2;
  std::vector<int> left(static_cast<size_t>(h)), right(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
    int l = middle, r = middle;
    if ((row[middle] >> 24) == 255u) {
      while (l > 0 && (row[l - 1] >> 24) == 255u) --l;
      while (r < w && (row[r] >> 24) == 255u) ++r;
    }
    left[static_cast<size_t>(y)] = l;
    right[static_cast<size_t>(y)] = r;
  }
  SDL_Rect best{0, 0, 0, 0};
  int64_t best_area = 0;
  for (int y0 = 0; y0 < h; ++y0) {
    int l = left[static_cast<size_t>(y0)], r = right[static_cast<size_t>(y0)];
    for (int y1 = y0; y1 < h && r > l; ++y1) {
      l = std::max(l, left[static_cast<size_t>(y1)]);
      r = std::min(r, right[static_cast<size_t>(y1)]);
      const int64_t area = static_cast<int64_t>(r - l) * (y1 - y0 + 1);
      if (r > l && area > best_area) {
        best_area = area;
        best = {l, y0, r - l, y1 - y0 + 1};
      }
    }
  }
  // A sliver hides next to nothing and costs a test on every rectangle of every frame.
  if (best.w < kCoreFrom / 4 || best.h < kCoreFrom / 4) return {0, 0, 0, 0};
  return best;
}

// Width goes in the upper half and height in the lower, so 3 x 5 gives 0x0000000300000005 and
// cannot be confused with 5 x 3.
uint64_t SizeKey(int w, int h) { return (static_cast<uint64_t>(w) << 32) | static_cast<uint32_t>(h); }

// Width and height from a PNG's header, without decoding it.
bool ReadPngSize(const std::string& path, int* w, int* h) {
  // Enough for the 8-byte signature, the length and type of the first chunk (4 + 4), and the
  // big-endian width and height that open IHDR, at bytes 16 and 20.
  unsigned char head[24];
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (got != sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return false;
  auto be32 = [](const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
  };
  const uint32_t width = be32(head + 16), height = be32(head + 20);
  // Sides from 1 to 32768 are accepted, which also keeps the casts to int below in range.
  if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15) return false;
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

// The offscreen and dummy drivers show nothing; for them ChooseCanvas uses the private buffer and
// Present returns at once.
bool HasDisplay(const char* driver) {
  const std::string name = driver ? driver : "";
  return name != "offscreen" && name != "dummy";
}

}  // namespace

// On failure the half-built renderer is destroyed here, so the destructor has to cope with Init
// having stopped at any step. The caller may pass a null error; Init itself always gets a real
// string.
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
  // The window's pixels are sent as they are; SDL would otherwise put a GL texture between.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

  if (!CreateWindow(error)) return false;
  if (!ChoosePainter(error)) return false;
  SDL_AddEventWatch(&SdlRenderer::WatchWindowEvents, this);
  text_ = std::make_unique<TextPainter>(*fonts_);
  builder_ = std::make_unique<DrawListBuilder>(gpu_ ? static_cast<PictureResolver&>(*gpu_) : *this, *text_);
  UpdateMapping();
  return true;
}

bool SdlRenderer::CreateWindow(std::string* error) {
  display_ = HasDisplay(SDL_GetCurrentVideoDriver()) && !config_.hidden;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  flags |= config_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, config_.window_width), std::max(1, config_.window_height), flags);
  if (window_ == nullptr) {
    *error = std::string("cannot create the game window: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SdlRenderer::ChoosePainter(std::string* error) {
  const std::string& want = config_.painter;
  if (want != "gpu" && want != "auto" && want != "software") {
    *error = "unknown renderer '" + want + "' (auto, gpu or software)";
    return false;
  }
  auto use_software = [&](const std::string& reason) {
    painter_name_ = "software";
    painter_reason_ = reason;
    Log("drawing with the software compositor: " + reason);
    return true;
  };
  if (want == "software") return use_software("asked for");
#ifdef __EMSCRIPTEN__
  constexpr const char* kNoGpu = "the browser's WebGL runs on no GPU (a software rasteriser, or none)";
#else
  constexpr const char* kNoGpu = "no GPU device on this system";
#endif
  if (want == "auto" && !GpuDeviceVisible()) return use_software(kNoGpu);
  GpuPainterConfig gpu_config;
  gpu_config.assets_dir = config_.assets_dir;
  gpu_config.vsync = config_.vsync;
  gpu_config.log = config_.log;
  std::string gpu_error;
  gpu_ = GpuPainter::Create(window_, gpu_config, &gpu_error);
  std::string reason;
  if (gpu_ == nullptr) {
    reason = gpu_error;
  } else if (want == "auto" && IsSoftwareRasteriser(gpu_->gl_renderer())) {
    reason = "GL runs on '" + gpu_->gl_renderer() + "', a software rasteriser";
  } else {
    painter_name_ = "gpu";
    painter_reason_ = want == "gpu" ? "asked for" : "GL runs on a GPU";
    Log("drawing with the GPU painter (SDL " + gpu_->sdl_driver() + " on '" + gpu_->gl_renderer() + "'): " +
        painter_reason_);
    return true;
  }
  if (want == "gpu") {
    *error = "the GPU painter cannot start: " + reason;
    return false;
  }
  // SDL made the window for GL; the compositor takes a fresh one.
  gpu_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (!CreateWindow(error)) return false;
  return use_software(reason);
}

SdlRenderer::~SdlRenderer() {
  SDL_DelEventWatch(&SdlRenderer::WatchWindowEvents, this);
  decoder_.reset();
  builder_.reset();
  gpu_.reset();
  text_.reset();
  for (auto& [path, picture] : pictures_)
    for (PictureFile& f : picture.files)
      if (f.decoded) SDL_FreeSurface(f.decoded);
  pictures_.clear();
  if (window_) SDL_DestroyWindow(window_);
  fonts_.reset();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// This only raises a flag and paints nothing. A changed size needs no more here, since the next
// Draw compares the window's size with the frame's in UpdateMapping. SDL ignores the return value
// of a watch.
int SdlRenderer::WatchWindowEvents(void* self, SDL_Event* event) {
  auto* r = static_cast<SdlRenderer*>(self);
  if (event->type == SDL_WINDOWEVENT && r->window_ != nullptr && event->window.windowID == SDL_GetWindowID(r->window_)) {
    switch (event->window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        r->present_all_ = true;  // the display lost what it showed
        break;
      default:
        break;
    }
  }
  return 0;
}

void SdlRenderer::Log(const std::string& line) const {
  if (config_.log) config_.log(line);
  else std::fprintf(stderr, "renderer: %s\n", line.c_str());
}

// Brings the frame size, bands, mapping and layout clip in line with the window. It may be called
// between frames: it only raises the repaint flags, which stay up until the next Draw has acted on
// them.
void SdlRenderer::UpdateMapping() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  w = std::max(1, w);
  h = std::max(1, h);
  if (w != frame_w_ || h != frame_h_) {
    frame_w_ = w;
    frame_h_ = h;
    // The canvas still has the old size, so ReadFrame must refuse it and Draw must not compare
    // against the previous steps.
    has_frame_ = false;
    repaint_all_ = true;
    present_all_ = true;
    // Rounded up so that a partial last band is counted: a height of 960 gives 15 bands, 961 gives
    // 16.
    bands_.assign(static_cast<size_t>((h + kBandRows - 1) / kBandRows), {});
  }
  const ScreenMapping next = ScreenMapping::Fit(w, h);
  if (!(next == mapping_)) {
    // Glyphs are rasterised for one scale; other sizes would only fill memory.
    if (next.scale != mapping_.scale && text_) text_->DropGlyphs();
    repaint_all_ = true;
  }
  mapping_ = next;
  // Whatever reaches past the layout's edges stays out of the bars.
  const int x0 = static_cast<int>(std::lround(mapping_.offset_x));
  const int y0 = static_cast<int>(std::lround(mapping_.offset_y));
  const int x1 = static_cast<int>(std::lround(mapping_.X(kLayoutWidth)));
  const int y1 = static_cast<int>(std::lround(mapping_.Y(kLayoutHeight)));
  // The edges are rounded separately and subtracted. In a 1000 x 960 window the scale is 0.5 and
  // the layout 540 wide, so offset_x is 230 and the clip runs from 230 to 770.
  layout_clip_ = {x0, y0, x1 - x0, y1 - y0};
}

// Computed from the window's present size, not from mapping_, which is only as recent as the last
// UpdateMapping. Pointer positions therefore convert correctly between a resize and the next
// frame.
ScreenMapping SdlRenderer::mapping() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return ScreenMapping::Fit(w, h);
}

void SdlRenderer::SetWindowSize(int width, int height) {
  SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
  UpdateMapping();
}

Vec2 SdlRenderer::WindowToLayout(int x, int y) const {
  const ScreenMapping m = mapping();
  // The half aims at the pixel's centre: at scale 0.5 with no offset, window pixel 0 maps to
  // layout 1.0.
  return m.ToLayout(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

// Must follow UpdateMapping, whose frame size it compares and allocates with. The window surface
// is fetched again each frame because SDL replaces it after a resize.
void SdlRenderer::ChooseCanvas() {
  SDL_Surface* surface = display_ ? SDL_GetWindowSurface(window_) : nullptr;
  // Painting straight into the window requires a surface of the frame's size that needs no
  // locking, has a pitch of whole pixels and stores colours as 0xXXRRGGBB. RGB888 has the same
  // layout as ARGB8888 except that its top byte is unused.
  const bool direct = surface != nullptr && surface->w == frame_w_ && surface->h == frame_h_ &&
                      !SDL_MUSTLOCK(surface) && surface->pitch % 4 == 0 &&
                      (surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                       surface->format->format == SDL_PIXELFORMAT_RGB888);
  uint32_t* canvas = nullptr;
  size_t stride = static_cast<size_t>(frame_w_);
  if (direct) {
    canvas = static_cast<uint32_t*>(surface->pixels);
    stride = static_cast<size_t>(surface->pitch / 4);
    // The private buffer is given back while the window's own pixels serve as the canvas.
    frame_ = PixelBuffer();
  } else {
    const size_t size = static_cast<size_t>(frame_w_) * static_cast<size_t>(frame_h_);
    if (frame_.size() != size) {
      frame_ = PixelBuffer(size);
      std::fill(frame_.data(), frame_.data() + size, 0xFF000000u);
    }
    canvas = frame_.data();
  }
  // A different address, stride or mode means the canvas does not hold the last frame, so painting
  // only the damage would leave the rest wrong.
  if (canvas != canvas_ || stride != canvas_stride_ || direct != direct_) {
    repaint_all_ = true;
    present_all_ = true;
  }
  canvas_ = canvas;
  canvas_stride_ = stride;
  direct_ = direct;
}

// ---- The frame's steps ----

void SdlRenderer::Draw(const std::vector<Element*>& roots) {
  UpdateMapping();
  PrepareScreen(roots);
  PrepareNextAhead();
  const auto start = std::chrono::steady_clock::now();
  builder_->Build(roots, mapping_, &list_);
  build_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (gpu_) {
    gpu_->Paint(list_, text_->glyphs());
    text_->EndFrame();
    ++frame_count_;
    return;
  }
  ChooseCanvas();
  TakeSteps();

  const SDL_Rect window{0, 0, frame_w_, frame_h_};
  if (repaint_all_ || !has_frame_) DropUnderVeil();
  const int veil = has_frame_ ? FadingVeil() : -1;
  Damage damage;
  if (veil >= 0) {
    damage = PaintUnderVeil(static_cast<size_t>(veil), window);
  } else {
    if (veil_frame_) {
      // The veil has gone (the fade ended), or it stays still now.
      const bool gone = std::none_of(summaries_.begin(), summaries_.end(),
                                     [&](const StepSummary& step) { return step.key == veil_key_; });
      if (gone) LiftVeil();
      else DropUnderVeil();
    }
    if (repaint_all_ || !has_frame_) damage.everything = true;
    else damage = FindDamage(previous_summaries_, summaries_, window);
    hidden_changes_ += static_cast<uint64_t>(damage.hidden);
    painted_pixels_ = 0;
    if (damage.everything) damage.rects.assign(1, window);
    PaintRects(damage.rects);
  }
  // Under a veil the rectangles painted into its buffer are checked too.
  if (verify_damage_ && has_frame_ && (!damage.everything || (veil >= 0 && under_partial_))) VerifyDamage();
  has_frame_ = true;
  repaint_all_ = false;
  Present(damage);

  std::swap(previous_summaries_, summaries_);
  for (PictureFile* f : decoded_this_frame_) {
    SDL_FreeSurface(f->decoded);  // made into every size it was needed at
    f->decoded = nullptr;
  }
  decoded_this_frame_.clear();
  text_->EndFrame();
  ++frame_count_;
  if (frame_count_ % 60 == 0) DropUnusedSizes();
}

void SdlRenderer::PrepareScreen(const std::vector<Element*>& roots) {
  const Element* any = nullptr;
  for (const Element* r : roots)
    if (r != nullptr) any = r;
  if (any == nullptr || any->engine().loads() == prepared_load_) return;
  prepared_load_ = any->engine().loads();
  // The load makes ready whatever is still missing; a screen prepared ahead is done with.
  ahead_.clear();
  ahead_next_ = 0;
  decoder_->Clear();
  CollectScreenPictures(roots, mapping_, text_.get(), &screen_pictures_);
  preparing_ = true;
  for (const PictureUse& use : screen_pictures_) {
    if (gpu_) {
      gpu_->Resolve(use.path);
      continue;
    }
    Picture* picture = LoadPicture(use.path);
    if (picture == nullptr || static_cast<int64_t>(use.w) * use.h > kMaxPicturePixels) continue;
    if (const Sized* sized = SizedFor(use.path, *picture, use.w, use.h))
      const_cast<Sized*>(sized)->prepared_for_load = prepared_load_ + 1;
  }
  preparing_ = false;
}

SdlRenderer::PictureFile* SdlRenderer::AheadFile(const PictureUse& use) {
  Picture* picture = LoadPicture(use.path);
  if (picture == nullptr || static_cast<int64_t>(use.w) * use.h > kMaxPicturePixels) return nullptr;
  auto it = picture->sized.find(SizeKey(use.w, use.h));
  if (it != picture->sized.end()) {
    // Ready already: kept from now on until the load, however long it was unused before.
    it->second.last_used = frame_count_;
    return nullptr;
  }
  PictureFile& half = picture->files[1];
  return &picture->files[half.present && use.w <= half.w && use.h <= half.h ? 1 : 0];
}

void SdlRenderer::PrepareAhead(Element& screen_root) {
  // No glyphs: the tree is gone after this call, and the text painter keeps layouts by label.
  CollectScreenPictures({&screen_root}, mapping_, nullptr, &ahead_);
  ahead_next_ = 0;
  ahead_waits_ = 0;
  ahead_from_frame_ = frame_count_ + 1;  // the frame that asked has built the tree already
  if (gpu_) return;
  for (const PictureUse& use : ahead_)
    if (PictureFile* file = AheadFile(use); file != nullptr && file->decoded == nullptr) decoder_->Request(file->path);
}

void SdlRenderer::PrepareNextAhead() {
  if (frame_count_ < ahead_from_frame_) return;
  preparing_ = true;
  while (ahead_next_ < ahead_.size()) {
    const PictureUse& use = ahead_[ahead_next_];
    if (gpu_) {
      ++ahead_next_;
      if (gpu_->Resolved(use.path)) continue;
      gpu_->Resolve(use.path);
      break;
    }
    PictureFile* file = AheadFile(use);
    if (file == nullptr) {
      ++ahead_next_;
      continue;
    }
    // Its pixels are still being decoded: the next frame looks again, for a few frames
    // (frames run back to back in a script; the game's are 16.7 ms apart).
    SDL_Surface* taken = nullptr;
    if (file->decoded == nullptr && decoder_->Take(file->path, &taken) == PictureDecoder::State::Pending &&
        ++ahead_waits_ <= kAheadWaitFrames)
      break;
    ahead_waits_ = 0;
    if (taken != nullptr) {
      // It becomes the file's pixels for this frame, as if decoded here.
      file->decoded = taken;
      file->present = true;
      file->w = taken->w;
      file->h = taken->h;
      decoded_this_frame_.push_back(file);
    }
    ++ahead_next_;
    Picture* picture = LoadPicture(use.path);
    const uint64_t before = pictures_prepared_;
    SizedFor(use.path, *picture, use.w, use.h);
    if (pictures_prepared_ != before) break;  // one resample a frame
  }
  preparing_ = false;
}

void SdlRenderer::TakeSteps() {
  steps_.clear();
  summaries_.clear();
  for (const DrawStep& from : list_.steps) {
    Step step;
    step.kind = from.kind;
    step.bounds = from.bounds;
    step.colour = from.colour;
    step.glyph_begin = from.glyph_begin;
    step.glyph_end = from.glyph_end;
    step.cx = from.cx;
    step.cy = from.cy;
    step.radius = from.radius;
    if (from.kind == StepKind::Picture && !TakePicture(from, &step)) continue;
    step.cover = CoverOf(step);
    steps_.push_back(step);
    summaries_.push_back({from.key(), step.bounds, from.signature, step.cover});
  }
}

bool SdlRenderer::TakePicture(const DrawStep& from, Step* step) {
  const auto& [path, picture] = picture_by_id_[from.picture - 1];
  const int w = from.dst.w, h = from.dst.h;
  if (static_cast<int64_t>(w) * h > kMaxPicturePixels) {
    if (picture->too_large_logged.insert(SizeKey(w, h)).second)
      Log("image '" + *path + "' drawn at " + std::to_string(w) + "x" + std::to_string(h) +
          " pixels: too large to resample; not drawn");
    return false;
  }
  const Sized* sized = SizedFor(*path, *picture, w, h);
  if (sized == nullptr) return false;
  step->sized = sized;
  step->x = from.dst.x;
  step->y = from.dst.y;
  step->tint = {from.tint.r, from.tint.g, from.tint.b, from.tint.a};
  step->ink = InkFor(*sized, &step->tint);
  // Only the inked part is ever repainted for it: a thin rain streak marks a thin rectangle.
  const SDL_Rect ink{from.dst.x + sized->ink.x, from.dst.y + sized->ink.y, sized->ink.w, sized->ink.h};
  return ClipRect(from.bounds, ink, &step->bounds);
}

const uint32_t* SdlRenderer::InkFor(const Sized& sized, pixels::Tint* tint) const {
  // Small pictures only (a streak's ink is a few hundred pixels): a second copy of a large
  // one would cost more memory than its scaling costs time.
  if (sized.opaque || !tint->white() || tint->a == 255u || sized.pixels.size() > kFadedCopyUpTo)
    return sized.pixels.data();
  if (sized.faded_alpha != tint->a) {
    const bool steady = sized.asked_alpha == tint->a && sized.asked_frame + 1 >= frame_count_;
    sized.asked_alpha = tint->a;
    sized.asked_frame = frame_count_;
    // A step of this frame may be painted from the faded copy already: it stays as it is.
    if (!steady || sized.faded_used == frame_count_) return sized.pixels.data();
    sized.faded = PixelBuffer(sized.pixels.size());
    for (size_t i = 0; i < sized.pixels.size(); ++i) sized.faded[i] = pixels::Scale(sized.pixels[i], tint->a);
    sized.faded_alpha = tint->a;
  }
  sized.faded_used = frame_count_;
  *tint = pixels::Tint{};
  return sized.faded.data();
}

uint32_t SdlRenderer::Resolve(const std::string& path) {
  Picture* picture = LoadPicture(path);
  return picture ? static_cast<uint32_t>(picture->id) : kMissing;
}

// ---- Pictures ----

SdlRenderer::Picture* SdlRenderer::LoadPicture(const std::string& path) {
  auto it = pictures_.find(path);
  if (it == pictures_.end()) {
    it = pictures_.emplace(path, Picture{}).first;
    Picture& picture = it->second;
    picture.id = next_picture_id_++;
    picture_by_id_.emplace_back(&it->first, &picture);
    PictureFile& file = picture.files[0];
    file.path = (std::filesystem::path(config_.assets_dir) / path).string();
    file.present = ReadPngSize(file.path, &file.w, &file.h);
    if (!file.present) {
      // Not a PNG whose size we can read: decoding it says what is wrong (or reads
      // another format).
      if (Decoded(path, picture, 0) == nullptr) picture.missing = true;
    }
    const std::string suffix = ".png";
    if (!picture.missing && path.size() > suffix.size() && path.ends_with(suffix)) {
      PictureFile& half = picture.files[1];
      half.path = file.path.substr(0, file.path.size() - suffix.size()) + ".half.png";
      half.present = ReadPngSize(half.path, &half.w, &half.h) && half.w <= file.w && half.h <= file.h;
    }
  }
  return it->second.missing ? nullptr : &it->second;
}

SDL_Surface* SdlRenderer::Decoded(const std::string& path, Picture& picture, int index) {
  PictureFile& file = picture.files[index];
  if (file.decoded) return file.decoded;
  // Decoded ahead on the decoder's thread, or here and now.
  SDL_Surface* argb = nullptr;
  if (decoder_->Take(file.path, &argb) != PictureDecoder::State::Ready) argb = DecodePremultiplied(file.path);
  if (argb == nullptr && index == 1) {
    Log("image '" + path + "': its half-size file is unreadable (" + IMG_GetError() + "); using the full one");
    file.present = false;
    return Decoded(path, picture, 0);
  }
  if (argb == nullptr) {
    Log("missing image '" + path + "' (" + IMG_GetError() + "); drawn as a magenta box");
    picture.missing = true;
    return nullptr;
  }
  file.decoded = argb;
  file.present = true;
  file.w = argb->w;
  file.h = argb->h;
  decoded_this_frame_.push_back(&file);
  return argb;
}

const SdlRenderer::Sized* SdlRenderer::SizedFor(const std::string& path, Picture& picture, int w, int h) {
  const uint64_t key = SizeKey(w, h);
  auto it = picture.sized.find(key);
  if (it != picture.sized.end()) {
    it->second.last_used = frame_count_;
    return &it->second;
  }
  if (picture.sized.size() >= kMaxSizesPerPicture) {
    for (auto s = picture.sized.begin(); s != picture.sized.end();) {
      if (s->second.last_used < frame_count_) s = picture.sized.erase(s);
      else ++s;
    }
    if (picture.sized.size() >= kMaxSizesPerPicture) return nullptr;
  }
  const PictureFile& half = picture.files[1];
  SDL_Surface* source = Decoded(path, picture, half.present && w <= half.w && h <= half.h ? 1 : 0);
  if (source == nullptr) return nullptr;
  pixels_resampled_ += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  ++(preparing_ ? pictures_prepared_ : pictures_resampled_);
  Sized sized;
  sized.w = w;
  sized.h = h;
  sized.last_used = frame_count_;
  sized.pixels = PixelBuffer(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (w == source->w && h == source->h) {
    for (int y = 0; y < h; ++y)
      std::memcpy(&sized.pixels[static_cast<size_t>(y) * static_cast<size_t>(w)],
                  static_cast<const uint8_t*>(source->pixels) + y * source->pitch, static_cast<size_t>(w) * 4);
  } else {
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(sized.pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    const bool ok = out != nullptr && SDL_SoftStretchLinear(source, nullptr, out, nullptr) == 0;
    if (out) SDL_FreeSurface(out);
    if (!ok) {
      Log("cannot resample '" + path + "': " + SDL_GetError());
      return nullptr;
    }
  }
  sized.opaque = std::all_of(sized.pixels.begin(), sized.pixels.end(), [](uint32_t p) { return (p >> 24) == 255u; });
  // Only the inked part is ever repainted for it: a thin rain streak marks a thin rectangle.
  int x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = &sized.pixels[static_cast<size_t>(y) * static_cast<size_t>(w)];
    for (int x = 0; x < w; ++x) {
      if ((row[x] >> 24) == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + 1);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y + 1);
    }
  }
  sized.ink = x1 > x0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
  sized.core = sized.opaque ? SDL_Rect{0, 0, w, h} : OpaqueCore(sized.pixels.data(), w, h);
  if (sized.ink.w != w || sized.ink.h != h) {
    // Only the ink is kept: a streak's rows are then a few pixels each, one after another,
    // and a frame of rain reads a third of the cache lines it would from the whole picture.
    // Three clear pixels after the last row let it be blended four at a time too.
    PixelBuffer ink(static_cast<size_t>(sized.ink.w) * static_cast<size_t>(sized.ink.h) + 3);
    for (int y = 0; y < sized.ink.h; ++y)
      std::memcpy(&ink[static_cast<size_t>(y) * static_cast<size_t>(sized.ink.w)],
                  &sized.pixels[static_cast<size_t>(y0 + y) * static_cast<size_t>(w) + static_cast<size_t>(x0)],
                  static_cast<size_t>(sized.ink.w) * 4);
    sized.pixels = std::move(ink);
  }
  return &picture.sized.emplace(key, std::move(sized)).first->second;
}

void SdlRenderer::DropUnusedSizes() {
  for (auto& [path, picture] : pictures_) {
    for (auto it = picture.sized.begin(); it != picture.sized.end();) {
      const bool prepared = it->second.prepared_for_load == prepared_load_ + 1;
      if (!prepared && frame_count_ - it->second.last_used > kKeepSizedFrames) it = picture.sized.erase(it);
      else ++it;
    }
  }
}

// ---- Painting ----

void SdlRenderer::VerifyDamage() {
  // Keeps a copy of the partly repainted frame, repaints the whole canvas from the same steps and
  // counts the pixels that differ. Any difference means FindDamage or a signature missed a change.
  std::vector<uint32_t> changed(static_cast<size_t>(frame_w_) * static_cast<size_t>(frame_h_));
  for (int y = 0; y < frame_h_; ++y)
    std::memcpy(&changed[static_cast<size_t>(y) * static_cast<size_t>(frame_w_)], canvas_ + static_cast<size_t>(y) * canvas_stride_,
                static_cast<size_t>(frame_w_) * 4);
  const int64_t painted = painted_pixels_;
  PaintRects({SDL_Rect{0, 0, frame_w_, frame_h_}});
  // The checking pass is taken back out of the count, which reports only the frame's regular
  // painting.
  painted_pixels_ = painted;
  for (int y = 0; y < frame_h_; ++y) {
    const uint32_t* whole = canvas_ + static_cast<size_t>(y) * canvas_stride_;
    const uint32_t* part = &changed[static_cast<size_t>(y) * static_cast<size_t>(frame_w_)];
    // The top byte is masked out because it is not part of the visible colour.
    for (int x = 0; x < frame_w_; ++x)
      if (((whole[x] ^ part[x]) & 0x00FFFFFFu) != 0) ++damage_mismatches_;
  }
}

SDL_Rect SdlRenderer::CoverOf(const Step& step) {
  SDL_Rect cover{0, 0, 0, 0};
  if (step.kind == StepKind::Fill) {
    if ((step.colour >> 24) == 255u) cover = step.bounds;
  } else if (step.kind == StepKind::Picture && step.tint.identity() && step.ink == step.sized->pixels.data() &&
             step.sized->core.w > 0) {  // (a faded copy is opaque nowhere)
    const SDL_Rect& core = step.sized->core;
    if (!ClipRect({step.x + core.x, step.y + core.y, core.w, core.h}, step.bounds, &cover)) cover = {0, 0, 0, 0};
  }
  return cover;
}

void SdlRenderer::PaintRects(const std::vector<SDL_Rect>& rects) {
  // The rectangles never overlap, so painting step after step, each on every rectangle
  // it meets, gives each pixel every step once and in order.
  const int bands = static_cast<int>(bands_.size());
  // Bands are horizontal strips of 64 rows listing the rectangles that touch them, so a step is
  // tested only against rectangles near it. One at y 100 with height 50 enters bands 1 and 2.
  for (auto& band : bands_) band.clear();
  for (uint32_t r = 0; r < rects.size(); ++r) {
    const int first = std::clamp(rects[r].y / kBandRows, 0, bands - 1);
    const int last = std::clamp((rects[r].y + rects[r].h - 1) / kBandRows, 0, bands - 1);
    for (int b = first; b <= last; ++b) bands_[static_cast<size_t>(b)].push_back(r);
  }
  // seen_ holds the last step that met each rectangle, so a pair sharing several bands is recorded
  // once. It starts at UINT32_MAX because 0 is a valid step index.
  seen_.assign(rects.size(), UINT32_MAX);
  lowest_.assign(rects.size(), -1);
  pairs_.clear();
  for (uint32_t i = 0; i < steps_.size(); ++i) {
    const Step& step = steps_[i];
    const int first = std::clamp(step.bounds.y / kBandRows, 0, bands - 1);
    const int last = std::clamp((step.bounds.y + step.bounds.h - 1) / kBandRows, 0, bands - 1);
    for (int b = first; b <= last; ++b) {
      for (uint32_t r : bands_[static_cast<size_t>(b)]) {
        if (seen_[r] == i) continue;
        seen_[r] = i;
        if (!RectsOverlap(step.bounds, rects[r])) continue;
        // Nothing under an opaque picture or fill that covers the whole rectangle shows.
        if (Covers(step, rects[r])) lowest_[r] = static_cast<int>(i);
        // The outer loop runs over the steps, so the pairs come out in painting order. lowest_
        // ends up as the topmost covering step, since later ones overwrite it.
        pairs_.emplace_back(i, r);
      }
    }
  }
  for (uint32_t r = 0; r < rects.size(); ++r) {
    const SDL_Rect& rect = rects[r];
    painted_pixels_ += static_cast<int64_t>(rect.w) * rect.h;
    // A covering step overwrites the whole rectangle, so a background is needed only where there
    // is none. The black clears last frame's pixels, which blending would otherwise build upon,
    // and also paints the bars.
    if (lowest_[r] >= 0) continue;
    for (int y = rect.y; y < rect.y + rect.h; ++y)
      pixels::FillRow(canvas_ + static_cast<size_t>(y) * canvas_stride_ + static_cast<size_t>(rect.x), 0xFF000000u,
                      rect.w);
  }
  for (const auto& [i, r] : pairs_)
    if (static_cast<int>(i) >= lowest_[r]) Paint(steps_[i], rects[r]);
}

int SdlRenderer::FadingVeil() const {
  const SDL_Rect& l = list_.layout;
  if (l.w <= 0 || l.h <= 0) return -1;
  for (size_t i = steps_.size(); i-- > 0;) {
    const Step& step = steps_[i];
    const uint32_t alpha = step.colour >> 24;
    if (step.kind != StepKind::Fill || alpha == 0 || alpha == 255 || !RectInside(l, step.bounds)) continue;
    // The topmost such fill, and only while it changes: a dimmer that stays as it is costs
    // nothing to leave in the usual painting.
    for (const StepSummary& before : previous_summaries_)
      if (before.key == summaries_[i].key) return before.signature != summaries_[i].signature ? static_cast<int>(i) : -1;
    return -1;
  }
  return -1;
}

Damage SdlRenderer::PaintUnderVeil(size_t veil_index, const SDL_Rect& window) {
  // What changed under the veil is painted into the buffer under it, the usual way.
  std::vector<Step> over(steps_.begin() + static_cast<std::ptrdiff_t>(veil_index), steps_.end());
  std::vector<StepSummary> over_summaries(summaries_.begin() + static_cast<std::ptrdiff_t>(veil_index),
                                          summaries_.end());
  steps_.resize(veil_index);
  summaries_.resize(veil_index);
  const size_t size = static_cast<size_t>(frame_w_) * static_cast<size_t>(frame_h_);
  Damage under;
  if (!under_valid_ || under_.size() != size) {
    if (under_.size() != size) under_ = PixelBuffer(size);
    under.everything = true;
  } else {
    under = FindDamage(under_summaries_, summaries_, window);
  }
  if (under.everything) under.rects.assign(1, window);
  uint32_t* const canvas = canvas_;
  const size_t stride = canvas_stride_;
  canvas_ = under_.data();
  canvas_stride_ = static_cast<size_t>(frame_w_);
  PaintRects(under.rects);
  canvas_ = canvas;
  canvas_stride_ = stride;
  under_valid_ = true;
  under_partial_ = !under.everything;
  under_summaries_ = summaries_;
  steps_.insert(steps_.end(), over.begin(), over.end());
  summaries_.insert(summaries_.end(), over_summaries.begin(), over_summaries.end());
  veil_frame_ = true;
  veil_key_ = over_summaries.front().key;
  ++veil_frames_;

  // The frame where it changed is that buffer, the veil blended over it and what lies
  // above the veil (the banners) painted on top.
  Damage damage;
  if (repaint_all_ || !has_frame_) damage.everything = true;
  else damage = FindDamage(previous_summaries_, summaries_, window);
  if (damage.everything) damage.rects.assign(1, window);
  painted_pixels_ = 0;
  const Step& veil = over.front();
  for (const SDL_Rect& r : damage.rects) {
    painted_pixels_ += static_cast<int64_t>(r.w) * r.h;
    // Where the veil covers the rectangle, the buffer and the veil over it are one pass.
    const bool veiled = RectInside(r, veil.bounds);
    for (int y = r.y; y < r.y + r.h; ++y) {
      uint32_t* to = canvas_ + static_cast<size_t>(y) * canvas_stride_ + static_cast<size_t>(r.x);
      const uint32_t* from = &under_[static_cast<size_t>(y) * static_cast<size_t>(frame_w_) + static_cast<size_t>(r.x)];
      if (veiled) pixels::FillRowOver(to, from, veil.colour, r.w);
      else std::memcpy(to, from, static_cast<size_t>(r.w) * 4);
    }
    for (size_t i = veiled ? 1 : 0; i < over.size(); ++i)
      if (RectsOverlap(over[i].bounds, r)) Paint(over[i], r);
  }
  return damage;
}

void SdlRenderer::LiftVeil() {
  // The frame under the veil becomes the canvas, and this frame's changes count from it.
  for (int y = 0; y < frame_h_; ++y)
    std::memcpy(canvas_ + static_cast<size_t>(y) * canvas_stride_, &under_[static_cast<size_t>(y) * static_cast<size_t>(frame_w_)],
                static_cast<size_t>(frame_w_) * 4);
  previous_summaries_ = std::move(under_summaries_);
  present_all_ = true;
  DropUnderVeil();
}

void SdlRenderer::DropUnderVeil() {
  veil_frame_ = false;
  under_valid_ = false;
  under_partial_ = false;
  under_ = PixelBuffer();
  under_summaries_.clear();
}

void SdlRenderer::CopyFromStrips(const Sized& s, int sx, int sy, const SDL_Rect& c, uint32_t* out, size_t stride) {
  const size_t column = static_cast<size_t>(s.h) * kStripWidth;  // pixels in one column
  if (s.strips.size() == 0) {
    const int columns = (s.w + kStripWidth - 1) / kStripWidth;
    s.strips = PixelBuffer(static_cast<size_t>(columns) * column);
    for (int x0 = 0; x0 < s.w; x0 += kStripWidth) {
      const int n = std::min(kStripWidth, s.w - x0);
      uint32_t* to = &s.strips[static_cast<size_t>(x0 / kStripWidth) * column];
      for (int y = 0; y < s.h; ++y)
        std::memcpy(to + static_cast<size_t>(y) * kStripWidth, &s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(x0)],
                    static_cast<size_t>(n) * 4);
    }
  }
  // Column by column, each a run of rows one after another.
  for (int x = 0; x < c.w;) {
    const int px = sx + x;
    const int in_column = px % kStripWidth;
    const int n = std::min(c.w - x, kStripWidth - in_column);
    const uint32_t* from = &s.strips[static_cast<size_t>(px / kStripWidth) * column +
                                     static_cast<size_t>(sy) * kStripWidth + static_cast<size_t>(in_column)];
    uint32_t* to = out + static_cast<size_t>(c.y) * stride + static_cast<size_t>(c.x + x);
    for (int y = 0; y < c.h; ++y, from += kStripWidth, to += stride) pixels::CopyRow(to, from, n);
    x += n;
  }
}

void SdlRenderer::Paint(const Step& step, const SDL_Rect& rect) {
  SDL_Rect c;
  if (!ClipRect(step.bounds, rect, &c)) return;
  const size_t stride = canvas_stride_;
  uint32_t* out = canvas_;
  switch (step.kind) {
    case StepKind::Fill:
      for (int y = c.y; y < c.y + c.h; ++y) pixels::FillRow(out + y * stride + c.x, step.colour, c.w);
      break;
    case StepKind::Picture: {
      const Sized& s = *step.sized;
      const bool plain = step.tint.identity();
      if (plain && s.opaque && c.w <= kNarrowRect && s.w * s.h >= kStripsFrom) {
        CopyFromStrips(s, c.x - step.x, c.y - step.y, c, out, stride);
        break;
      }
      // A tall, narrow rectangle of a wide picture: every row is a new cache line of the
      // picture and of the frame. Ask for all of them before the first is used. (A rain
      // streak's own picture is narrow, its rows one after another, and the frame's rows
      // under it were just painted with the background.)
      const size_t row = static_cast<size_t>(s.ink.w);
      const uint32_t* first = step.ink + static_cast<size_t>(c.y - step.y - s.ink.y) * row +
                              static_cast<size_t>(c.x - step.x - s.ink.x);
      if (s.ink.w > kCacheLinePixels)
        for (int y = 0; y < c.h; ++y) {
          __builtin_prefetch(first + static_cast<size_t>(y) * row);
          __builtin_prefetch(out + (c.y + y) * stride + c.x, 1);
        }
      // Room for the last row's few pixels to be blended four at a time: three more pixels
      // of the picture after it, and of the frame's row.
      const size_t last = static_cast<size_t>(first - step.ink) + static_cast<size_t>(c.h - 1) * row +
                          static_cast<size_t>(c.w);
      const bool slack = last + 3 <= s.pixels.size() && c.x + c.w + 3 <= frame_w_;
      for (int y = c.y; y < c.y + c.h; ++y) {
        const uint32_t* src = first + static_cast<size_t>(y - c.y) * row;
        uint32_t* dst = out + y * stride + c.x;
        if (plain && s.opaque) pixels::CopyRow(dst, src, c.w);
        else if (plain && slack) pixels::BlendRowSlack(dst, src, c.w);
        else if (plain) pixels::BlendRow(dst, src, c.w);
        else if (slack) pixels::BlendRowTintedSlack(dst, src, c.w, step.tint);
        else pixels::BlendRowTinted(dst, src, c.w, step.tint);
      }
      break;
    }
    case StepKind::Glyphs:
      for (size_t i = step.glyph_begin; i < step.glyph_end; ++i) {
        const GlyphBlit& g = list_.glyphs[i];
        const SDL_Rect r{g.x, g.y, g.src.w, g.src.h};
        SDL_Rect gc;
        if (!ClipRect(r, c, &gc)) continue;
        const uint8_t* page = text_->glyphs().page(g.page);
        for (int y = gc.y; y < gc.y + gc.h; ++y) {
          const uint8_t* cov = page + static_cast<size_t>(g.src.y + y - g.y) * GlyphCache::kPageSize +
                               static_cast<size_t>(g.src.x + gc.x - g.x);
          pixels::CoverRow(out + y * stride + gc.x, cov, gc.w, g.colour, g.alpha);
        }
      }
      break;
    case StepKind::Circle:
      // Coverage from the distance to the edge: a smooth rim one pixel wide.
      for (int y = c.y; y < c.y + c.h; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - step.cy;
        for (int x = c.x; x < c.x + c.w; ++x) {
          const float dx = static_cast<float>(x) + 0.5f - step.cx;
          const float cover = std::clamp(step.radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
          if (cover <= 0.0f) continue;
          uint32_t& d = out[y * stride + x];
          d = pixels::Over(pixels::Scale(step.colour, static_cast<uint32_t>(std::lround(cover * 255.0f))), d);
        }
      }
      break;
  }
}

void SdlRenderer::Present(const Damage& damage) {
  if (!display_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    if (!logged_present_error_) Log(std::string("cannot show the frame: ") + SDL_GetError());
    logged_present_error_ = true;
    return;
  }
  const SDL_Rect whole{0, 0, std::min(frame_w_, surface->w), std::min(frame_h_, surface->h)};
  std::vector<SDL_Rect> rects;
  if (present_all_ || damage.everything) rects.push_back(whole);
  else rects = damage.rects;
  if (!direct_) {
    // A display with another pixel layout: the changed parts are converted into it.
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (SDL_Rect& r : rects) {
      SDL_Rect c;
      if (!ClipRect(r, whole, &c)) continue;
      r = c;
      SDL_ConvertPixels(c.w, c.h, SDL_PIXELFORMAT_ARGB8888,
                        &frame_[static_cast<size_t>(c.y) * static_cast<size_t>(frame_w_) + static_cast<size_t>(c.x)],
                        frame_w_ * 4, surface->format->format,
                        static_cast<uint8_t*>(surface->pixels) + c.y * surface->pitch + c.x * surface->format->BytesPerPixel,
                        surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  if (!rects.empty() && present_hold_) present_hold_();
  if (!rects.empty() && SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0 &&
      !logged_present_error_) {
    Log(std::string("cannot show the frame: ") + SDL_GetError());
    logged_present_error_ = true;
  }
  present_all_ = false;
}

// ---- Reading the frame ----

bool SdlRenderer::ReadFrame(std::vector<uint32_t>* argb, int* width, int* height) {
  if (gpu_) return gpu_->ReadFrame(argb, width, height);
  if (!has_frame_ || canvas_ == nullptr) return false;
  if (direct_) {
    // A resize since the last frame replaces the window's pixels: nothing to read until the
    // next frame is painted into the new ones.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->pixels != canvas_ || surface->w != frame_w_ || surface->h != frame_h_)
      return false;
  }
  argb->resize(static_cast<size_t>(frame_w_) * static_cast<size_t>(frame_h_));
  for (int y = 0; y < frame_h_; ++y) {
    const uint32_t* row = canvas_ + static_cast<size_t>(y) * canvas_stride_;
    uint32_t* out = argb->data() + static_cast<size_t>(y) * static_cast<size_t>(frame_w_);
    for (int x = 0; x < frame_w_; ++x) out[x] = row[x] | 0xFF000000u;  // the display's unused byte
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
  // The surface borrows the vector's memory, so the vector must outlive it; freeing the surface
  // does not free the pixels.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return false;
  const bool ok = IMG_SavePNG(surface, png_path.c_str()) == 0;
  if (!ok) Log("cannot write screenshot '" + png_path + "': " + IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

SDL_Rect SdlRenderer::GlyphRect(const Element& label_element, int utf16_index) {
  const TextLabel* label = label_element.label();
  if (label == nullptr) return SDL_Rect{0, 0, 0, 0};
  // Refreshed first so that the answer fits the window's present size even if no frame has been
  // drawn since a resize. An element without a label has already returned an empty rectangle.
  UpdateMapping();
  return text_->GlyphRect(*label, label_element.engine().WorldBox(label_element), mapping_, utf16_index);
}

}  // namespace ame

// The SDL renderer on the offscreen driver: real pixels from hand-built elements.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/screen_loader.h"
#include "platform/render/sdl_renderer.h"
#include "platform/text/text_painter.h"

namespace ame {
namespace {

// Channels are signed ints so that Near can subtract two of them and take the absolute value;
// unsigned values would wrap when the wanted channel is the larger.
struct Rgb {
  int r, g, b;
};

// Takes a pixel as 0xAARRGGBB and drops the alpha, so 0xFF3366CC becomes {51, 102, 204}. Tests
// that compare through this say nothing about a frame's alpha.
Rgb Split(uint32_t argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 2) {
  // The tolerance is inclusive and applies to each channel on its own: with the default of 2, a
  // wanted 128 accepts 126 to 130. That leaves room for a half opacity (127.5) rounding either
  // way.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << "), want ("
                                       << want.r << "," << want.g << "," << want.b << ")";
}

constexpr Rgb kBlack{0, 0, 0};

// A folder of its own per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp replaces the X's in place, so the pattern has to be a mutable string, and that same
    // string then holds the folder's real name. On failure the path is left empty, which SetUp
    // asserts against before anything is written.
    std::string pattern = (std::filesystem::temp_directory_path() / "ame-render-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor. An empty
    // path means no folder was made, so there is nothing to remove.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The colour is a raw 0xAARRGGBB value, written unchanged because the surface has that same
// layout. The ASSERTs return from this helper only: the calling test is marked failed but goes on
// running.
void WriteSolidPng(const std::string& path, int w, int h, uint32_t argb) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, argb);
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

// Holds an engine, an element tree and a renderer for one test. The usual order is Add to build
// elements under root_, DrawFrame to paint them and copy the frame back, then At, AtLayout or
// MaxRed to look at that copy. A change to an element shows up in the copy only after another
// DrawFrame.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 means an existing value is kept, so a driver chosen in the environment wins over
    // the offscreen one.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_FALSE(dir_.path().empty());
    log_.set_echo(false);
    services_.log = &log_;
    loader_ = std::make_unique<ScreenLoader>(components_, handlers_, dir_.File("screens"), dir_.path());
    engine_ = std::make_unique<Engine>(services_, components_, handlers_, *loader_);
    root_ = std::make_unique<Element>(*engine_, "Root");
    root_->rect.anchor = Anchor::Fill;
    Open(540, 960);
  }
  void TearDown() override {
    // The elements and the renderer go first, while the engine the elements were built with and
    // the log the renderer's callback writes to are still alive.
    root_.reset();
    renderer_.reset();
  }

  // May be called again within a test to get another window size, as the letterbox cases do. The
  // old renderer is destroyed before the new one is created, so the fixture never holds two at
  // once; root_ and its elements are left as they are.
  void Open(int w, int h) {
    renderer_.reset();
    SdlRendererConfig config;
    config.assets_dir = dir_.path();
    config.window_width = w;
    config.window_height = h;
    config.hidden = true;
    config.log = [this](const std::string& line) { log_.Line(line); };
    std::string error;
    renderer_ = SdlRenderer::Create(config, &error);
    ASSERT_TRUE(renderer_) << error;
  }

  // The element owns the drawable and the tree owns the element, so the returned pointer and last_
  // are borrowed and end with root_. Each call, Backdrop's included, moves last_ on to the new
  // element; a test that needs an earlier one must copy last_ before adding the next. A null
  // parent means root_.
  template <class D>
  D* Add(const std::string& name, RectTransform rect, Element* parent = nullptr) {
    auto element = std::make_unique<Element>(*engine_, name);
    element->rect = rect;
    auto drawable = std::make_unique<D>();
    D* raw = drawable.get();
    element->SetDrawable(std::move(drawable));
    last_ = (parent ? parent : root_.get())->AddChild(std::move(element));
    return raw;
  }
  ColourDrawable* Backdrop(Color c) {
    ColourDrawable* d = Add<ColourDrawable>("Back", {Anchor::Fill, {0, 0}, {0, 0}});
    d->color = c;
    return d;
  }

  // Fills pixels_, w_ and h_, which the sampling helpers below read, so those need at least one
  // call to this first.
  void DrawFrame() {
    renderer_->Draw({root_.get()});
    ASSERT_TRUE(renderer_->ReadFrame(&pixels_, &w_, &h_));
  }
  // Pixels of the last frame unlike those a new renderer paints from the same elements in
  // its first frame (every step painted whole, nothing kept from frames before).
  size_t PixelsUnlikeAFreshFrame() {
    // Call after DrawFrame, since the comparison is with the stored frame and the new window takes
    // its size from it. SIZE_MAX stands for "no comparison possible", so a caller expecting 0
    // fails instead of passing on an empty frame.
    SdlRendererConfig config;
    config.assets_dir = dir_.path();
    config.window_width = w_;
    config.window_height = h_;
    config.hidden = true;
    std::string error;
    std::unique_ptr<SdlRenderer> fresh = SdlRenderer::Create(config, &error);
    EXPECT_TRUE(fresh) << error;
    if (!fresh) return SIZE_MAX;
    fresh->Draw({root_.get()});
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // The size must match before the loop, which uses one index for both frames.
    if (!fresh->ReadFrame(&pixels, &w, &h) || w != w_ || h != h_) return SIZE_MAX;
    size_t differ = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != pixels_[i];
    return differ;
  }
  // Rows follow each other without padding, w_ pixels each. There is no bounds check, so the
  // caller must stay inside the frame.
  Rgb At(int x, int y) const { return Split(pixels_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)]); }
  // Goes through the renderer's current mapping and truncates to a whole pixel. In the default 540
  // x 960 window the scale is 0.5, so layout (540, 960) reads window pixel (270, 480).
  Rgb AtLayout(float x, float y) const {
    const ScreenMapping m = renderer_->mapping();
    return At(static_cast<int>(m.X(x)), static_cast<int>(m.Y(y)));
  }
  // Brightest red channel inside a window rectangle.
  int MaxRed(const SDL_Rect& r) const {
    // Clipped to the frame, so a glyph rectangle that sticks out is harmless, and one wholly
    // outside gives 0. Taking the maximum means a test need not know which pixels of a glyph are
    // inked.
    int best = 0;
    for (int y = std::max(0, r.y); y < std::min(h_, r.y + r.h); ++y)
      for (int x = std::max(0, r.x); x < std::min(w_, r.x + r.w); ++x) best = std::max(best, At(x, y).r);
    return best;
  }

  // Members are destroyed in reverse order, so the order here matters: the engine goes before the
  // loader, registries and services it was given, and the folder is removed last of all.
  ScratchDir dir_;
  Log log_;
  Services services_;
  ComponentRegistry components_;
  HandlerRegistry handlers_;
  std::unique_ptr<ScreenLoader> loader_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Element> root_;
  std::unique_ptr<SdlRenderer> renderer_;
  Element* last_ = nullptr;
  std::vector<uint32_t> pixels_;
  int w_ = 0, h_ = 0;
};

// --- colour overlays ---

struct OverlayCase {
  // Also becomes the end of the generated test's name, where googletest accepts only letters,
  // digits and underscores.
  const char* name;
  float alpha;
  Rgb expected;  // blue over red
};

// Found by googletest through argument-dependent lookup; without it a failing case would be
// printed as the struct's raw bytes.
void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

class RenderOverlayTest : public RenderTest, public ::testing::WithParamInterface<OverlayCase> {};

// The 400-unit square is centred, so it covers x 340 to 740 and y 760 to 1160. The layout's centre
// is therefore inside it and (100, 100) is well outside, where the red must be unchanged.
TEST_P(RenderOverlayTest, OverlayBlendsByItsOpacity) {
  Backdrop({1, 0, 0, 1});
  Add<ColourDrawable>("Dim", {Anchor::Center, {0, 0}, {400, 400}})->color = {0, 0, 1, GetParam().alpha};
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(540, 960), GetParam().expected));
  EXPECT_TRUE(Near(AtLayout(100, 100), {255, 0, 0})) << "outside the overlay";
}

// Opacities outside 0 to 1 must act as the nearest end: -0.5 leaves the red alone and 2.0 is plain
// blue, without wrapping round to some other value. Half gives 255 * 0.5 in both red and blue,
// hence 127 and 128.
INSTANTIATE_TEST_SUITE_P(Alpha, RenderOverlayTest,
                         ::testing::Values(OverlayCase{"Negative", -0.5f, {255, 0, 0}},
                                           OverlayCase{"Zero", 0.0f, {255, 0, 0}},
                                           OverlayCase{"Half", 0.5f, {127, 0, 128}},
                                           OverlayCase{"Opaque", 1.0f, {0, 0, 255}},
                                           OverlayCase{"AboveOne", 2.0f, {0, 0, 255}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Offsets from the bottom right are negative to go inwards: x = 1080 - 20 - 100 = 960 and y = 1920
// - 40 - 100 = 1780. The samples lie in the middle of the box, 10 units to its left and 10 units
// below its bottom edge, the last still within the layout at y = 1890.
TEST_F(RenderTest, RenderAnchorsPlaceElementsWhereTheEngineLaysThemOut) {
  Backdrop({0, 0, 0, 1});
  Add<ColourDrawable>("Corner", {Anchor::BottomRight, {-20, -40}, {100, 100}})->color = {0, 1, 0, 1};
  DrawFrame();
  const Box b = engine_->WorldBox(*last_);
  EXPECT_FLOAT_EQ(b.x, 1080 - 20 - 100);
  EXPECT_FLOAT_EQ(b.y, 1920 - 40 - 100);
  EXPECT_TRUE(Near(AtLayout(b.x + 50, b.y + 50), {0, 255, 0}));
  EXPECT_TRUE(Near(AtLayout(b.x - 10, b.y + 50), kBlack));
  EXPECT_TRUE(Near(AtLayout(b.x + 50, b.y + 110), kBlack));
}

TEST_F(RenderTest, RenderSkipsInactiveElementsAndTheirChildren) {
  Backdrop({0, 0, 0, 1});
  Add<ColourDrawable>("Hidden", {Anchor::TopLeft, {0, 0}, {200, 200}})->color = {1, 1, 1, 1};
  last_->SetActive(false);
  Element* parent = nullptr;
  // A fully clear parent is still active, so its child must be drawn; only SetActive(false) takes
  // the children away with it.
  Add<ColourDrawable>("Parent", {Anchor::TopLeft, {500, 0}, {10, 10}})->color = {0, 0, 0, 0};
  parent = last_;
  Add<ColourDrawable>("Child", {Anchor::TopLeft, {0, 0}, {200, 200}}, parent)->color = {1, 1, 1, 1};
  Add<ColourDrawable>("Shown", {Anchor::TopLeft, {0, 1000}, {200, 200}})->color = {1, 1, 1, 1};
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(100, 100), kBlack));
  EXPECT_TRUE(Near(AtLayout(505, 5), {255, 255, 255})) << "child of a shown parent is drawn";
  parent->SetActive(false);
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(505, 5), kBlack)) << "child of a hidden parent is not";
  EXPECT_TRUE(Near(AtLayout(100, 1100), {255, 255, 255}));
}

// Paint order is depth first. A spans x 340 to 740, its child 490 to 590 and B 640 to 740, so the
// three samples hit the child over A, B over A, and A alone.
TEST_F(RenderTest, RenderLaterSiblingsAndChildrenCoverEarlierOnes) {
  Add<ColourDrawable>("A", {Anchor::Center, {0, 0}, {400, 400}})->color = {1, 0, 0, 1};
  Element* a = last_;
  Add<ColourDrawable>("AChild", {Anchor::Center, {0, 0}, {100, 100}}, a)->color = {0, 1, 0, 1};
  Add<ColourDrawable>("B", {Anchor::Center, {150, 0}, {100, 100}})->color = {0, 0, 1, 1};
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(540, 960), {0, 255, 0}));
  EXPECT_TRUE(Near(AtLayout(690, 960), {0, 0, 255}));
  EXPECT_TRUE(Near(AtLayout(390, 800), {255, 0, 0}));
}

// --- letterboxing ---

struct WindowCase {
  const char* name;
  int w, h;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class RenderLetterboxTest : public RenderTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(RenderLetterboxTest, LayoutKeepsItsAspectWithBlackBars) {
  const WindowCase& c = GetParam();
  Open(c.w, c.h);
  Backdrop({1, 1, 1, 1});
  // Reaches far past the layout's left edge: must stay out of the bar.
  Add<ColourDrawable>("Wide", {Anchor::Left, {-600, 0}, {700, 300}})->color = {1, 0, 0, 1};
  DrawFrame();
  ASSERT_EQ(w_, c.w);
  ASSERT_EQ(h_, c.h);
  // Worked out here rather than read from the renderer's mapping, so that the two check each
  // other. For 800 x 600 the scale is min(0.741, 0.3125) = 0.3125, the layout is 337.5 pixels wide
  // and the left bar 231; for 540 x 1200 the scale is 0.5 and the top bar 120.
  const double scale = std::min(c.w / 1080.0, c.h / 1920.0);
  const int left = static_cast<int>(std::lround((c.w - 1080.0 * scale) / 2));
  const int top = static_cast<int>(std::lround((c.h - 1920.0 * scale) / 2));
  EXPECT_TRUE(Near(At(left + 2, c.h / 4), {255, 255, 255}));
  EXPECT_TRUE(Near(At(c.w - left - 3, top + 2), {255, 255, 255}));
  EXPECT_TRUE(Near(At(c.w - left - 3, c.h - top - 3), {255, 255, 255}));
  EXPECT_TRUE(Near(At(left + 2, c.h / 2), {255, 0, 0}));
  // The samples sit up to 3 pixels into a bar, so a side without one is skipped: Portrait has no
  // bars at all, Landscape and Square have them at the sides, Tall above and below.
  if (left >= 3) {
    EXPECT_TRUE(Near(At(left - 3, c.h / 4), kBlack)) << "left bar";
    EXPECT_TRUE(Near(At(left - 3, c.h / 2), kBlack)) << "nothing spills into the bar";
    EXPECT_TRUE(Near(At(c.w - left + 2, c.h / 4), kBlack)) << "right bar";
  }
  if (top >= 3) {
    EXPECT_TRUE(Near(At(c.w / 2, top - 3), kBlack)) << "top bar";
    EXPECT_TRUE(Near(At(c.w / 2, c.h - top + 2), kBlack)) << "bottom bar";
  }
  // Two window pixels of slack, turned into layout units: at a scale of 0.3125 that is 6.4 units.
  const Vec2 centre = renderer_->WindowToLayout(c.w / 2, c.h / 2);
  EXPECT_NEAR(centre.x, 540.0f, 2.0f / scale);
  EXPECT_NEAR(centre.y, 960.0f, 2.0f / scale);
  const Vec2 corner = renderer_->WindowToLayout(left, top);
  EXPECT_NEAR(corner.x, 0.0f, 2.0f / scale);
  EXPECT_NEAR(corner.y, 0.0f, 2.0f / scale);
}

INSTANTIATE_TEST_SUITE_P(Windows, RenderLetterboxTest,
                         ::testing::Values(WindowCase{"Portrait", 540, 960}, WindowCase{"Landscape", 800, 600},
                                           WindowCase{"Tall", 540, 1200}, WindowCase{"Square", 700, 700}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RenderTest, RenderResizingTheWindowRecomputesTheBars) {
  Backdrop({1, 1, 1, 1});
  DrawFrame();
  EXPECT_TRUE(Near(At(5, 480), {255, 255, 255}));
  // A 960-pixel square still has scale 0.5, limited by its height, so the layout stays 540 wide
  // and the side bars are (960 - 540) / 2 = 210 pixels. The same pixel x = 5 therefore changes
  // from white to black.
  renderer_->SetWindowSize(960, 960);
  DrawFrame();
  ASSERT_EQ(w_, 960);
  ASSERT_EQ(h_, 960);
  EXPECT_TRUE(Near(At(5, 480), kBlack));
  EXPECT_TRUE(Near(At(480, 480), {255, 255, 255}));
  EXPECT_FLOAT_EQ(renderer_->mapping().scale, 0.5f);
}

// --- images ---

TEST_F(RenderTest, RenderImagesAreTintedByTheirColour) {
  WriteSolidPng(dir_.File("white.png"), 8, 8, 0xFFFFFFFF);
  Backdrop({0, 0, 0, 1});
  ImageDrawable* green = Add<ImageDrawable>("Green", {Anchor::TopLeft, {0, 0}, {200, 200}});
  green->image = "white.png";
  green->color = {0, 1, 0, 1};
  ImageDrawable* faint = Add<ImageDrawable>("Faint", {Anchor::TopLeft, {400, 0}, {200, 200}});
  faint->image = "white.png";
  faint->color = {1, 1, 1, 0.5f};
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(100, 100), {0, 255, 0}));
  EXPECT_TRUE(Near(AtLayout(500, 100), {128, 128, 128}));
  EXPECT_TRUE(Near(AtLayout(300, 100), kBlack));
}

// Every alpha from clear to opaque, in colours that differ pixel by pixel.
void WritePatternPng(const std::string& path, int w, int h, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Alpha wraps round as it climbs, so soft and hard steps lie side by side: at x = 8, y = 3
      // it is (296 + 33) % 256 = 73. The colours are written straight, not premultiplied, as PNG
      // stores them.
      const uint32_t a = opaque ? 255u : static_cast<uint32_t>(x * 37 + y * 11) % 256u;
      static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] =
          a << 24 | static_cast<uint32_t>(x * 9 % 256) << 16 | static_cast<uint32_t>(y * 5 % 256) << 8 | 0x40u;
    }
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

TEST_F(RenderTest, RenderASteadyOpacityPaintsWhatAFreshRendererPaints) {
  // A translucent streak at one opacity, falling over a picture, frame after frame: once
  // its opacity has held, the renderer paints it from a copy made at that opacity. Each
  // frame must be exactly the one a new renderer paints from the picture itself.
  WritePatternPng(dir_.File("ground.png"), 64, 64, true);
  WritePatternPng(dir_.File("streak.png"), 24, 96, false);
  Add<ImageDrawable>("Ground", {Anchor::Fill, {0, 0}, {0, 0}})->image = "ground.png";
  ImageDrawable* streak = Add<ImageDrawable>("Streak", {Anchor::TopLeft, {100, 100}, {50, 180}});
  Element* falling = last_;
  streak->image = "streak.png";
  streak->color = {1, 1, 1, 0.45f};
  for (int frame = 0; frame < 6; ++frame) {
    // At half scale these steps are 3.5 and 11.5 window pixels, so the streak lands on whole and
    // half pixels by turns and the rounding of its place is compared as well. The colour stays the
    // same throughout, which is what lets the opacity count as held.
    falling->rect.pos.x += 7;
    falling->rect.pos.y += 23;
    DrawFrame();
    EXPECT_EQ(PixelsUnlikeAFreshFrame(), 0u) << "frame " << frame;
  }
}

TEST_F(RenderTest, RenderWhatMovesBehindAButtonsOpaqueFaceIsNotPaintedAgain) {
  // A button with clear rounded corners and an opaque face, over a square that moves: while
  // the square stays behind the face nothing is painted; when it comes out from under it,
  // only what shows. Every frame is the one a new renderer paints.
  WritePatternPng(dir_.File("ground.png"), 64, 64, true);
  SDL_Surface* face = SDL_CreateRGBSurfaceWithFormat(0, 120, 120, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(face, nullptr);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) {
      // Distance past the centre of the nearest corner's circle, and 0 along the straight sides.
      // The radius is 20: pixel (0, 0) gives 400 + 400 = 800 and is clear, (6, 6) gives 196 + 196
      // = 392 and is opaque, and (0, 60) gives exactly 400 and is opaque too.
      const int dx = std::max({0, 20 - x, x - 99}), dy = std::max({0, 20 - y, y - 99});
      const bool corner = dx * dx + dy * dy > 400;
      static_cast<uint32_t*>(face->pixels)[y * (face->pitch / 4) + x] = corner ? 0x00000000u : 0xFF3366CCu;
    }
  ASSERT_EQ(IMG_SavePNG(face, dir_.File("button.png").c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(face);
  Add<ImageDrawable>("Ground", {Anchor::Fill, {0, 0}, {0, 0}})->image = "ground.png";
  Add<ColourDrawable>("Square", {Anchor::TopLeft, {300, 300}, {40, 40}})->color = {1, 0.2f, 0.2f, 1};
  Element* square = last_;
  Add<ImageDrawable>("Button", {Anchor::TopLeft, {200, 200}, {480, 480}})->image = "button.png";
  // Paints the starting frame whole, with the square already behind the face at (300, 300), so the
  // first move below has both its ends hidden.
  DrawFrame();
  struct Move {
    float x, y;
    bool hidden;  // wholly behind the face, in both places
  };
  // The face's opaque middle reaches from about 224 to 656 each way (the corners are round).
  const Move moves[] = {{320, 310, true}, {400, 360, true}, {630, 360, false}, {700, 360, false}, {400, 400, false},
                        {205, 205, false}, {320, 310, false}};  // behind a round corner, which shows it
  for (const Move& m : moves) {
    // The counter runs on from frame to frame, so its value before the move is needed. It must
    // rise for each move in the list, because at least part of the old or the new place lies
    // behind the face every time; the move from 700 back to 400, for one, still has to repaint the
    // place it left.
    const uint64_t hidden_before = renderer_->hidden_changes();
    square->rect.pos = {m.x, m.y};
    DrawFrame();
    EXPECT_EQ(PixelsUnlikeAFreshFrame(), 0u) << m.x << "," << m.y;
    EXPECT_GT(renderer_->hidden_changes(), hidden_before) << m.x << "," << m.y;
    if (m.hidden) EXPECT_EQ(renderer_->painted_pixels(), 0) << m.x << "," << m.y;
    else EXPECT_GT(renderer_->painted_pixels(), 0) << m.x << "," << m.y;
  }
}

// The path is drawn in two frames and the log lines naming it are counted over both, so a renderer
// that tried and reported again on the second frame would give 2.
TEST_F(RenderTest, RenderAMissingImageIsAMagentaBoxLoggedOnce) {
  Backdrop({0, 0, 0, 1});
  Add<ImageDrawable>("Lost", {Anchor::Center, {0, 0}, {200, 200}})->image = "ui/nowhere.png";
  DrawFrame();
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(540, 960), {255, 0, 255}));
  int mentions = 0;
  for (const std::string& line : log_.Lines()) mentions += line.find("ui/nowhere.png") != std::string::npos;
  EXPECT_EQ(mentions, 1);
}

TEST_F(RenderTest, RenderImpossibleBoxesDrawNothingAndHarmNothingElse) {
  // A broken tween or screen file can leave NaN, infinite or enormous sizes and places: such
  // an element is skipped (a picture the size of a city is never resampled), the rest drawn.
  WriteSolidPng(dir_.File("white.png"), 8, 8, 0xFFFFFFFF);
  Backdrop({0, 0, 0, 1});
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<RectTransform> boxes = {
      {Anchor::TopLeft, {nan, 0}, {200, 200}},       {Anchor::TopLeft, {0, 0}, {nan, 200}},
      {Anchor::TopLeft, {inf, 0}, {200, 200}},       {Anchor::TopLeft, {0, 0}, {inf, inf}},
      {Anchor::TopLeft, {-inf, -inf}, {inf, inf}},   {Anchor::TopLeft, {0, 0}, {3e9f, 3e9f}},
      {Anchor::TopLeft, {-1e9f, -1e9f}, {2e9f, 2e9f}}, {Anchor::TopLeft, {1e30f, 1e30f}, {200, 200}},
      {Anchor::TopLeft, {-1000, -1000}, {5e5f, 5e5f}},  // finite, but far too many pixels to resample
  };
  // Each box is tried with all four kinds of drawable, since each has its own way from a box to
  // pixels; the slider is interactive so that its knob is placed too. The red square comes last,
  // so it appears only if drawing carried on past every one of them.
  for (const RectTransform& box : boxes) {
    Add<ImageDrawable>("Picture", box)->image = "white.png";
    Add<ColourDrawable>("Fill", box)->color = {1, 1, 1, 0.5f};
    SliderDrawable* slider = Add<SliderDrawable>("Slider", box);
    slider->interactive = true;
    slider->value = 0.5f;
    TextLabel* label = Add<TextLabel>("Label", box);
    label->SetText("雨の音");
  }
  ColourDrawable* red = Add<ColourDrawable>("Red", {Anchor::TopLeft, {400, 400}, {200, 200}});
  red->color = {1, 0, 0, 1};
  DrawFrame();
  DrawFrame();
  EXPECT_TRUE(Near(AtLayout(500, 500), {255, 0, 0}));
  // Counted over all nine boxes and both frames. The last box is the finite one: at half scale it
  // would be 250,000 pixels each way.
  int too_large = 0;
  for (const std::string& line : log_.Lines()) too_large += line.find("too large to resample") != std::string::npos;
  EXPECT_EQ(too_large, 1) << "said once, not every frame";
}

// --- sliders ---

TEST_F(RenderTest, RenderSliderFillsItsFractionAndOnlyAnInteractiveOneHasAKnob) {
  // A value of 5 in 0 to 20 fills a quarter of 800 units, so the fill ends at x = 100 + 200 = 300.
  // The samples at 10% and 60% lie either side of that end. The knob is looked for at y = 795, 5
  // units above the bar's top, where the gauge must show only the backdrop.
  Backdrop({0, 0, 0, 1});
  auto bar = [&](const std::string& name, float y, bool interactive) {
    SliderDrawable* s = Add<SliderDrawable>(name, {Anchor::TopLeft, {100, y}, {800, 40}});
    s->value = 5;
    s->min_value = 0;
    s->max_value = 20;  // a quarter
    s->interactive = interactive;
    s->fill_color = {0, 1, 0, 1};
    s->back_color = {0, 0, 1, 1};
  };
  bar("Gauge", 400, false);
  bar("Volume", 800, true);
  DrawFrame();
  for (float y : {420.0f, 820.0f}) {
    EXPECT_TRUE(Near(AtLayout(100 + 800 * 0.1f, y), {0, 255, 0})) << y;
    EXPECT_TRUE(Near(AtLayout(100 + 800 * 0.6f, y), {0, 0, 255})) << y;
  }
  // The knob sits on the fill's end and stands out of the bar.
  EXPECT_TRUE(Near(AtLayout(300, 795), {255, 255, 255}));
  EXPECT_TRUE(Near(AtLayout(300, 395), kBlack));
}

// --- screenshots ---

TEST_F(RenderTest, RenderScreenshotIsAPngOfTheLastFrameAtWindowSize) {
  const std::string path = dir_.File("shot.png");
  EXPECT_FALSE(renderer_->SaveScreenshot(path)) << "nothing presented yet";
  Backdrop({0, 0.5f, 1, 1});
  DrawFrame();
  ASSERT_TRUE(renderer_->SaveScreenshot(path));
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // A loaded PNG can come in another pixel layout, so it is converted before Split may read it.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(argb->w, 540);
  EXPECT_EQ(argb->h, 960);
  // The pitch is in bytes, so the row is found with byte arithmetic before the cast to pixels. Row
  // 480, column 270 is the centre of the window.
  const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + 480 * argb->pitch);
  EXPECT_TRUE(Near(Split(row[270]), {0, 128, 255}));
  SDL_FreeSurface(argb);
}

// --- text ---

class RenderTextTest : public RenderTest {
 protected:
  // Four solid squares, white on black, centred in a wide box.
  TextLabel* Squares() {
    // The backdrop goes first both to lie underneath and so that last_ ends up as the label's
    // element, which Cell relies on. Calling Add or Backdrop afterwards would point Cell at
    // something else.
    Backdrop({0, 0, 0, 1});
    TextLabel* label = Add<TextLabel>("Label", {Anchor::Center, {0, 0}, {1000, 300}});
    label->SetText("■■■■");
    label->font_size = 100;
    label->color = {1, 1, 1, 1};
    return label;
  }
  // Comes from the label's layout rather than from a painted frame, so it may be asked before
  // DrawFrame and also answers for glyphs that are not shown.
  SDL_Rect Cell(int index) { return renderer_->GlyphRect(*last_, index); }
  // Share of fully lit pixels in the middle half of a cell: all of it for a solid square.
  double LitShareOfMiddle(const SDL_Rect& cell) const {
    // Only the middle is counted, to keep softened edges out of it: a 50-pixel cell is read from
    // 12 to 36 each way. A cell with no area gives 0 rather than dividing by zero. Unlike MaxRed
    // this does not clip, so the cell must lie inside the frame.
    int lit = 0, all = 0;
    for (int y = cell.y + cell.h / 4; y < cell.y + cell.h * 3 / 4; ++y)
      for (int x = cell.x + cell.w / 4; x < cell.x + cell.w * 3 / 4; ++x, ++all) lit += At(x, y).r > 250;
    return all ? static_cast<double>(lit) / all : 0.0;
  }
};

TEST_F(RenderTextTest, RenderVisibleCountHidesLaterGlyphsWithoutMovingEarlierOnes) {
  TextLabel* label = Squares();
  // Taken while the label still shows everything, as the reference for where the first glyph
  // belongs.
  const SDL_Rect full_first = Cell(0);
  label->visible_count = 2;
  DrawFrame();
  EXPECT_EQ(Cell(0).x, full_first.x) << "centring uses the whole text";
  EXPECT_GT(MaxRed(Cell(0)), 250);
  EXPECT_GT(MaxRed(Cell(1)), 250);
  EXPECT_EQ(MaxRed(Cell(2)), 0);
  EXPECT_EQ(MaxRed(Cell(3)), 0);
  label->visible_count = 0;
  DrawFrame();
  EXPECT_EQ(MaxRed(Cell(0)), 0);
  label->visible_count = -1;
  DrawFrame();
  for (int i = 0; i < 4; ++i) EXPECT_GT(MaxRed(Cell(i)), 250) << i;
  label->visible_count = 99;  // past the end changes nothing
  DrawFrame();
  EXPECT_GT(MaxRed(Cell(3)), 250);
}

TEST_F(RenderTextTest, RenderFadedCharacterIsDrawnWithItsOwnOpacity) {
  TextLabel* label = Squares();
  label->faded_index = 1;
  label->faded_alpha = 128;
  DrawFrame();
  EXPECT_GT(MaxRed(Cell(0)), 250);
  EXPECT_NEAR(MaxRed(Cell(1)), 128, 4);
  EXPECT_GT(MaxRed(Cell(2)), 250);
  label->faded_alpha = 0;
  DrawFrame();
  EXPECT_EQ(MaxRed(Cell(1)), 0);
  // The faded alpha is still 0 here, so if the index were clamped or wrapped to a real glyph, that
  // glyph would vanish.
  label->faded_index = 10;  // past the end changes nothing
  DrawFrame();
  EXPECT_GT(MaxRed(Cell(1)), 250);
}

TEST_F(RenderTextTest, RenderLabelOpacityAndTintApplyToEveryGlyph) {
  TextLabel* label = Squares();
  label->color = {1, 0, 0, 0.5f};
  DrawFrame();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(MaxRed(Cell(i)), 128, 4);
  EXPECT_TRUE(Near(At(Cell(0).x + Cell(0).w / 2, Cell(0).y + Cell(0).h / 2), {128, 0, 0}, 4));
  label->color.a = 0;
  DrawFrame();
  EXPECT_EQ(MaxRed(Cell(0)), 0);
}

TEST_F(RenderTextTest, RenderAlignmentPlacesLinesInTheBox) {
  TextLabel* label = Squares();
  const Box box = engine_->WorldBox(*last_);
  const ScreenMapping m = renderer_->mapping();
  label->align = HAlign::Left;
  label->valign = VAlign::Top;
  // The box is 1000 units wide in a layout of 1080, so it runs from x = 40 to 1040, or 20 to 520
  // in window pixels. Left and right must meet those edges exactly, while the vertical ones are
  // allowed a pixel.
  EXPECT_EQ(Cell(0).x, static_cast<int>(std::lround(m.X(box.x))));
  EXPECT_NEAR(Cell(0).y, m.Y(box.y), 1.0);
  label->align = HAlign::Right;
  label->valign = VAlign::Bottom;
  EXPECT_EQ(Cell(3).x + Cell(3).w, static_cast<int>(std::lround(m.X(box.x + box.w))));
  EXPECT_NEAR(Cell(3).y + Cell(3).h, m.Y(box.y + box.h), 1.0);
  DrawFrame();
  EXPECT_GT(MaxRed(Cell(3)), 250);
}

TEST_F(RenderTextTest, RenderWrappedLinesStackByLineSpacing) {
  TextLabel* label = Squares();
  // Both lines hold two squares and are centred alike, which is why the third square must start at
  // exactly the first one's x. The lines are 100 * 1.5 = 150 units apart, or 75 pixels at half
  // scale.
  last_->rect.size = {250, 600};  // two squares a line
  label->line_spacing = 1.5f;
  DrawFrame();
  const ScreenMapping m = renderer_->mapping();
  EXPECT_EQ(Cell(2).x, Cell(0).x);
  EXPECT_NEAR(Cell(2).y - Cell(0).y, 150 * m.scale, 1.0);
  EXPECT_GT(MaxRed(Cell(2)), 250);
  EXPECT_GT(MaxRed(Cell(3)), 250);
}

TEST_F(RenderTextTest, RenderGlyphsAreRasterisedOnceAndLayoutsFollowTheText) {
  TextLabel* label = Squares();
  DrawFrame();
  // Both counters only matter as differences from here on: changed effects add nothing to either,
  // a fifth square adds one layout but no new glyph, and a new width adds one more layout.
  const uint64_t rasterised = renderer_->text().glyphs().rasterised();
  const uint64_t layouts = renderer_->text().layouts_built();
  EXPECT_GE(rasterised, 1u);
  label->visible_count = 1;
  label->faded_index = 0;
  label->color = {0.5f, 1, 1, 1};
  DrawFrame();
  EXPECT_EQ(renderer_->text().glyphs().rasterised(), rasterised) << "effects and tints reuse the glyphs";
  EXPECT_EQ(renderer_->text().layouts_built(), layouts) << "effects never lay the text out again";
  label->SetText("■■■■■");
  DrawFrame();
  EXPECT_EQ(renderer_->text().layouts_built(), layouts + 1);
  EXPECT_EQ(renderer_->text().glyphs().rasterised(), rasterised);
  last_->rect.size.x = 300;
  DrawFrame();
  EXPECT_EQ(renderer_->text().layouts_built(), layouts + 2) << "a new width is a new layout";
}

TEST_F(RenderTextTest, RenderANewLabelWhereAFreedOneLivedIsLaidOutAfresh) {
  // The painter keeps layouts by label address: a label born in a freed one's memory, with
  // a text of a different length, must not be drawn with the old one's glyphs.
  Squares();
  DrawFrame();
  TextPainter& painter = renderer_->text();
  // Building both labels in one buffer guarantees the shared address, which two heap allocations
  // would not. Objects made this way are never deleted, so each destructor is called by hand, the
  // first before its memory is used again.
  alignas(TextLabel) unsigned char storage[sizeof(TextLabel)];
  const Box box{0, 0, 1000, 300};
  std::vector<GlyphBlit> glyphs;
  auto* first = new (storage) TextLabel();
  first->SetText("■■");
  painter.Place(*first, box, renderer_->mapping(), &glyphs);
  EXPECT_EQ(glyphs.size(), 2u);
  first->~TextLabel();
  auto* second = new (storage) TextLabel();
  second->SetText("■■■");
  // Emptied so that the count of 3 is the second label's alone, with none of the first one's
  // glyphs left in the list.
  glyphs.clear();
  painter.Place(*second, box, renderer_->mapping(), &glyphs);
  EXPECT_EQ(glyphs.size(), 3u);
  second->~TextLabel();
}

// At scale 1 the 100-unit glyph is 100 pixels high, twice its size in the smaller window, and the
// width must double exactly as well.
TEST_F(RenderTextTest, RenderGlyphsAreRasterisedAtTheWindowsOwnPixelSize) {
  Squares();
  DrawFrame();
  const SDL_Rect small = Cell(0);
  EXPECT_EQ(small.h, 50);  // 100 units at half scale
  renderer_->SetWindowSize(1080, 1920);
  DrawFrame();
  const SDL_Rect big = Cell(0);
  EXPECT_EQ(big.h, 100);
  EXPECT_EQ(big.w, 2 * small.w);
  // Crisp: the inside of a square is solid white at the new size too.
  EXPECT_TRUE(Near(At(big.x + big.w / 2, big.y + big.h / 2), {255, 255, 255}));
}

TEST_F(RenderTextTest, RenderGlyphsOnALaterAtlasPageDrawFromThatPage) {
  // At full scale, 300-unit glyphs fill a page after a few characters.
  renderer_->SetWindowSize(1080, 1920);
  // No frame is drawn before the text is replaced, so the twelve characters are painted first and
  // the square only once there is a second page. The last text then mixes a character from the
  // start with the square in one label.
  TextLabel* label = Squares();
  label->font_size = 300;
  last_->rect.size = {1080, 1900};
  label->SetText("雨雪雲雷霧露霜霞電震霊青");
  DrawFrame();
  ASSERT_GE(renderer_->text().glyphs().page_count(), 2u);
  label->SetText("■■");
  DrawFrame();
  EXPECT_GT(MaxRed(Cell(0)), 250);
  EXPECT_GT(MaxRed(Cell(1)), 250);
  // The earlier glyphs still come from their own pages.
  label->SetText("雨■");
  DrawFrame();
  EXPECT_GT(MaxRed(Cell(0)), 250);
  // Drawn from the wrong page, the square would show some other glyph's strokes.
  EXPECT_GT(LitShareOfMiddle(Cell(1)), 0.99);
}

}  // namespace
}  // namespace ame

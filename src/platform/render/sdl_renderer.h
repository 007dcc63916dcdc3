// The game's renderer on SDL2: one window, the 1080 x 1920 layout scaled into it with
// black bars, pictures through SDL2_image, Japanese labels through the text painter.
// Each frame the elements become a draw list (draw_list.h), which one of two painters draws:
//
// - the software compositor (here): paints into a frame of its own and sends the display
//   only what changed. Steps that moved or changed since the last frame mark the
//   rectangles painted again; the rain moves every frame, the rest is painted once. No GL
//   is loaded, so start-up, memory and CPU stay small on a machine without a GPU.
// - the GPU painter (gpu_painter.h): SDL's renderer draws the whole frame with vsync;
//   what phones and browsers use.
//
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
#include "platform/render/damage.h"
#include "platform/render/draw_list.h"
#include "platform/render/gpu_painter.h"
#include "platform/render/picture_decoder.h"
#include "platform/render/pixel_buffer.h"
#include "platform/render/pixels.h"
#include "platform/render/screen_mapping.h"
#include "platform/text/text_painter.h"

namespace ame {

class FontLibrary;

struct SdlRendererConfig {
  std::string assets_dir;  // images are looked up relative to it
  std::string font_path;   // empty: the Japanese font fontconfig finds
  int window_width = 540;
  int window_height = 960;
  bool hidden = false;  // create the window hidden; frames are kept but not shown
  // Which painter: "software", "gpu", or "auto" (the GPU painter when GL runs on a real
  // GPU, else the compositor).
  std::string painter = "software";
  bool vsync = true;  // GPU painter only
  // Developer log lines; stderr when empty.
  std::function<void(const std::string&)> log;
};

class SdlRenderer : public Renderer, private PictureResolver {
 public:
  // nullptr with a message when no window or font can be had.
  static std::unique_ptr<SdlRenderer> Create(SdlRendererConfig config, std::string* error);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void Draw(const std::vector<Element*>& roots) override;
  // PNG of the last frame at window resolution; false before the first frame.
  bool SaveScreenshot(const std::string& png_path) override;
  Vec2 WindowToLayout(int x, int y) const override;
  bool WaitsForDisplay() const override { return gpu_ != nullptr && config_.vsync && !config_.hidden; }
  // The pictures of a screen about to load are made ready one a frame from the next frame
  // on (a large background alone takes milliseconds to decode), so that the load's own
  // frame finds them ready.
  void PrepareAhead(Element& screen_root) override;
  void SetPresentHold(std::function<void()> hold) override { present_hold_ = std::move(hold); }

  // The last frame as 32-bit ARGB pixels, row after row.
  bool ReadFrame(std::vector<uint32_t>* argb, int* width, int* height);
  void SetWindowSize(int width, int height);
  // Where the layout sits in the window for the next frame.
  ScreenMapping mapping() const;
  // Window rectangle of the glyph cell for a UTF-16 index of a label element's raw text.
  SDL_Rect GlyphRect(const Element& label_element, int utf16_index);

  SDL_Window* window() const { return window_; }
  // The GPU painter when it draws, else nullptr (the software compositor draws).
  GpuPainter* gpu() const { return gpu_.get(); }
  // "gpu" or "software", and the reason it was chosen, as logged at start.
  const std::string& painter_name() const { return painter_name_; }
  const std::string& painter_reason() const { return painter_reason_; }
  // CPU seconds the last frame spent turning the elements into the draw list.
  double last_build_seconds() const { return build_seconds_; }
  const DrawList& draw_list() const { return list_; }
  TextPainter& text() { return *text_; }
  FontLibrary& fonts() { return *fonts_; }
  // Window pixels painted for the last frame (each changed rectangle counted once).
  int64_t painted_pixels() const { return painted_pixels_; }
  // Changes left out, or cut short, under an opaque step that stayed as it was (a drop
  // behind a banner), since the start.
  uint64_t hidden_changes() const { return hidden_changes_; }
  // Pixels of pictures resampled to a new drawn size since the start (the compositor's
  // costly step when a panel first shows).
  uint64_t pixels_resampled() const { return pixels_resampled_; }
  // Pictures resampled to a new drawn size since the start: while a screen load prepares
  // its pictures, and as they were first drawn.
  uint64_t pictures_prepared() const { return pictures_prepared_; }
  uint64_t pictures_resampled() const { return pictures_resampled_; }
  // Checking mode for tests: every frame is also painted whole, and the pixels where the
  // changed-rectangle frame differed from it are counted (a rectangle missed).
  void set_verify_damage(bool on) { verify_damage_ = on; }
  // Frames composed from the kept frame under a fade's veil (see FadingVeil) since the start.
  uint64_t veil_frames() const { return veil_frames_; }
  int64_t damage_mismatches() const { return damage_mismatches_; }

 private:
  explicit SdlRenderer(SdlRendererConfig config);
  bool Init(std::string* error);
  bool CreateWindow(std::string* error);
  bool ChoosePainter(std::string* error);
  void UpdateMapping();
  uint32_t Resolve(const std::string& path) override;

  // A picture resampled to one drawn size, premultiplied.
  struct Sized {
    int w = 0, h = 0;
    bool opaque = false;
    SDL_Rect ink{0, 0, 0, 0};  // the part with any opacity, in its own pixels
    // A rectangle of it that is opaque throughout (all of an opaque picture; a button's
    // middle, a figure's body), in its own pixels; empty when there is none worth keeping.
    SDL_Rect core{0, 0, 0, 0};
    uint64_t last_used = 0;
    uint64_t prepared_for_load = 0;  // 1 + the screen load it is kept for (see PrepareScreen); 0: none
    PixelBuffer pixels;  // the ink's rectangle alone, ink.w pixels a row (all of an opaque one)
    // An opaque picture as large as a background once more in columns of kStripWidth
    // pixels, each column's rows one after another: what a rain streak's tall, narrow
    // rectangle copies from it is then one run of memory, not a row of the picture apart
    // per pixel row. Made the first time such a rectangle is painted from it.
    mutable PixelBuffer strips;
    // The ink once more with every pixel times one steady opacity (a rain streak's), so that
    // painting it is one blend, not a scale and a blend. Made once the same opacity has been
    // asked for two frames running; a fade that moves keeps scaling as it goes.
    mutable PixelBuffer faded;
    mutable uint32_t faded_alpha = kNoAlpha;
    mutable uint32_t asked_alpha = kNoAlpha;
    mutable uint64_t asked_frame = 0;
    mutable uint64_t faded_used = UINT64_MAX;  // the last frame painted from it
  };
  static constexpr uint32_t kNoAlpha = 256;
  static constexpr int kStripWidth = 4;  // a streak's width: 16 bytes, four rows to a cache line
  // A file of a picture: its size from the header, decoded only during the frame that
  // makes a new size from it.
  struct PictureFile {
    std::string path;  // full path
    bool present = false;
    int w = 0, h = 0;
    SDL_Surface* decoded = nullptr;  // ARGB8888, premultiplied
  };
  // One picture: the file named, and beside it "<name>.half.png" at half the size when the
  // build made one (art drawn at half size or less is decoded from that: a quarter of the
  // pixels), and the sizes it is drawn at.
  struct Picture {
    bool missing = false;
    uint64_t id = 0;
    PictureFile files[2];
    std::unordered_map<uint64_t, Sized> sized;  // key: width << 32 | height
    std::unordered_set<uint64_t> too_large_logged;
  };
  Picture* LoadPicture(const std::string& path);
  SDL_Surface* Decoded(const std::string& path, Picture& picture, int file);
  const Sized* SizedFor(const std::string& path, Picture& picture, int w, int h);
  void DropUnusedSizes();
  // On the first frame of each screen load: every picture the screen may show is made ready
  // at its drawn size (a texture for the GPU painter), and hidden labels' glyphs rasterised,
  // so that a panel, a prompt or a popup opening later costs an ordinary frame.
  void PrepareScreen(const std::vector<Element*>& roots);
  // One picture of the screen about to load (see PrepareAhead) that needs work, once the
  // decoder has its pixels.
  void PrepareNextAhead();
  // The file a picture use of the screen about to load is made from; nullptr when it needs
  // nothing (ready, missing or too large).
  PictureFile* AheadFile(const PictureUse& use);

  using StepKind = DrawStepKind;
  // A draw-list step as the compositor paints it: pictures resampled to their drawn size
  // and their bounds shrunk to the inked part.
  struct Step {
    StepKind kind = StepKind::Fill;
    SDL_Rect bounds{0, 0, 0, 0};
    uint32_t colour = 0;  // fills and circles, premultiplied
    const Sized* sized = nullptr;
    const uint32_t* ink = nullptr;  // its ink's pixels as painted: the picture's, or faded
    SDL_Rect cover{0, 0, 0, 0};  // the window pixels it paints opaque, whatever lay under it
    int x = 0, y = 0;  // the picture's top-left corner in the window
    pixels::Tint tint;
    size_t glyph_begin = 0, glyph_end = 0;
    float cx = 0, cy = 0, radius = 0;
  };
  // The compositor's steps and their summaries from the frame's draw list.
  void TakeSteps();
  bool TakePicture(const DrawStep& from, Step* step);
  // The pixels a translucent picture is painted from under an opacity-only tint: its faded
  // copy when that is made or due (and the tint then becomes none), else its own.
  const uint32_t* InkFor(const Sized& sized, pixels::Tint* tint) const;
  // Painting.
  // Copies rectangle `c` of the window from opaque picture `s`, whose pixel (sx, sy) lies at
  // the rectangle's corner, through the picture's columns.
  static void CopyFromStrips(const Sized& s, int sx, int sy, const SDL_Rect& c, uint32_t* out, size_t stride);
  void Paint(const Step& step, const SDL_Rect& clip);
  void PaintRects(const std::vector<SDL_Rect>& rects);
  // A fade's veil: a translucent fill over the whole layout whose opacity moves. While it
  // does, the frame under it is kept in under_ (painted in full once, then only where it
  // changes) and each frame is that buffer with the veil blended over and the few steps
  // above the veil (the banners) painted on top, instead of every step under the veil
  // painted again. The step index of the veil, or -1.
  int FadingVeil() const;
  Damage PaintUnderVeil(size_t veil_index, const SDL_Rect& window);
  // The veil is gone: the canvas takes the frame under it.
  void LiftVeil();
  void DropUnderVeil();
  void VerifyDamage();
  static SDL_Rect CoverOf(const Step& step);
  static bool Covers(const Step& step, const SDL_Rect& rect) { return RectInside(rect, step.cover) && step.cover.w > 0; }
  void Present(const Damage& damage);
  void Log(const std::string& line) const;
  static int WatchWindowEvents(void* self, SDL_Event* event);

  SdlRendererConfig config_;
  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  bool display_ = false;
  std::function<void()> present_hold_;  // the compositor's presents wait for it
  ScreenMapping mapping_;
  SDL_Rect layout_clip_{0, 0, 0, 0};
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<TextPainter> text_;
  std::unordered_map<std::string, Picture> pictures_;  // missing ones are logged once
  std::vector<std::pair<const std::string*, Picture*>> picture_by_id_;  // by id - 1
  std::vector<PictureFile*> decoded_this_frame_;
  uint64_t next_picture_id_ = 1;
  uint64_t frame_count_ = 0;

  // The frame, painted in place and kept between frames: straight into the window's own
  // pixels when the display takes our pixel layout, else into frame_ and converted.
  void ChooseCanvas();
  PixelBuffer frame_;
  int frame_w_ = 0, frame_h_ = 0;
  uint32_t* canvas_ = nullptr;
  size_t canvas_stride_ = 0;  // pixels a row
  bool direct_ = false;
  bool has_frame_ = false;
  bool repaint_all_ = true;
  // This frame's steps and the last frame's, with the glyphs the label steps point into.
  std::vector<Step> steps_;
  std::vector<StepSummary> summaries_, previous_summaries_;
  DrawList list_;
  std::unique_ptr<DrawListBuilder> builder_;
  double build_seconds_ = 0;
  std::unique_ptr<GpuPainter> gpu_;
  std::string painter_name_ = "software", painter_reason_;
  // Changed rectangles by bands of window rows, so a step looks only at its neighbours;
  // per rectangle the lowest step that shows, and the (step, rectangle) pairs to paint.
  std::vector<std::vector<uint32_t>> bands_;
  std::vector<uint32_t> seen_;
  std::vector<int> lowest_;
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
  int64_t painted_pixels_ = 0;
  uint64_t hidden_changes_ = 0;
  PixelBuffer under_;  // the frame without the veil (frame_w_ pixels a row)
  bool under_valid_ = false;
  std::vector<StepSummary> under_summaries_;  // the steps under_ holds
  bool under_partial_ = false;  // this frame painted only changed rectangles into under_
  bool veil_frame_ = false;     // the last frame was painted as under_ and a veil
  uint64_t veil_key_ = 0;       // that veil's step
  uint64_t veil_frames_ = 0;
  uint64_t pixels_resampled_ = 0;
  uint64_t pictures_prepared_ = 0;
  uint64_t pictures_resampled_ = 0;
  bool preparing_ = false;
  uint64_t prepared_load_ = UINT64_MAX;
  std::vector<PictureUse> screen_pictures_;
  std::vector<PictureUse> ahead_;  // of the screen about to load; those before ahead_next_ are ready
  size_t ahead_next_ = 0;
  uint64_t ahead_from_frame_ = 0;
  int ahead_waits_ = 0;  // frames the next one has waited for its pixels
  std::unique_ptr<PictureDecoder> decoder_ = std::make_unique<PictureDecoder>();
  bool verify_damage_ = false;
  int64_t damage_mismatches_ = 0;
  // The display: whether it needs the whole frame again.
  bool present_all_ = true;
  bool logged_present_error_ = false;
};

}  // namespace ame

/*
 * Walks trees of elements and flattens what is showing into painting steps in window pixels. Build
 * clears the list, remembers the mapping and the output, then goes depth first with each parent
 * ahead of its children, so that list order is painting order. Each kind of drawable has its own
 * Add method, and all of them finish in AddStep, which clips the step and completes its signature.
 * A second, separate walk ignores whether elements are active and gathers the pictures a screen
 * might need, placing its labels on the way.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/damage.h"

namespace ame {
namespace {

// Clamps before scaling, so a tint of 1.7 gives 255 and one of -0.2 gives 0, and the result always
// fits the eight bits it is shifted into.
uint32_t ToByte(float v) { return static_cast<uint32_t>(RoundToPixel(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Divides the product of two bytes by 255, rounded, without a division. 255 must leave the other
// factor as it is: 255 * 200 + 128 = 51128, plus 199 is 51327, and shifted down that is 200.
uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128u;
  return (t + (t >> 8)) >> 8;
}

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The channels are scaled by the rounded alpha byte, not by the float, so none can exceed the
// alpha they are stored with. Full red with alpha byte 128 becomes 0x80800000.
uint32_t Premultiplied(const Color& c) {
  const uint32_t a = ToByte(c.a);
  return (a << 24) | (Mul255(ToByte(c.r), a) << 16) | (Mul255(ToByte(c.g), a) << 8) | Mul255(ToByte(c.b), a);
}

// The exact bit pattern goes into the signature, so a move of a fraction of a pixel counts as a
// change. Copying the bytes avoids reading a float through an integer pointer.
uint64_t FloatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The height passes through uint32_t so that its sign could never spread into the half that holds
// the width.
uint64_t SizeKey(int w, int h) { return (static_cast<uint64_t>(w) << 32) | static_cast<uint32_t>(h); }

// Window pixels whose centres a float rectangle covers.
SDL_Rect PixelCover(const SDL_FRect& r) {
  // Both edges are rounded the same way and the width is their difference, so boxes that share an
  // edge neither overlap nor leave a gap. From x 10.6 with width 0.3 both edges give 11: the width
  // is 0 and AddStep drops the step.
  const int x0 = static_cast<int>(std::floor(r.x + 0.5f)), y0 = static_cast<int>(std::floor(r.y + 0.5f));
  const int x1 = static_cast<int>(std::floor(r.x + r.w + 0.5f)), y1 = static_cast<int>(std::floor(r.y + r.h + 0.5f));
  return {x0, y0, x1 - x0, y1 - y0};
}

// A box a broken tween or screen file could leave (NaN, infinite, or far beyond any window)
// draws nothing rather than reach integer pixel arithmetic.
bool SaneBox(const Box& b) {
  constexpr float kMaxExtent = 1e6f;  // layout units
  // NaN has to be tested for by name, since comparing it with the limit is false and would let it
  // through. Zero and negative sizes pass; callers deal with those themselves.
  for (float v : {b.x, b.y, b.w, b.h})
    if (!std::isfinite(v) || std::fabs(v) > kMaxExtent) return false;
  return true;
}

}  // namespace

namespace {

// There is no test for active here, unlike in AddElement, because closed panels are wanted too.
// `glyphs` is only scratch space shared by the whole walk.
void CollectFrom(const Element& element, const ScreenMapping& m, TextPainter* text, std::vector<GlyphBlit>* glyphs,
                 std::vector<PictureUse>* out) {
  // A dead element takes its whole subtree with it.
  if (element.dead()) return;
  if (const Drawable* d = element.drawable()) {
    const Box box = element.engine().WorldBox(element);
    if (SaneBox(box) && box.w > 0.0f && box.h > 0.0f) {
      // Rounded exactly as AddImage rounds, so a picture prepared at this size matches the one
      // drawn later.
      const int w = std::max(1, RoundToPixel(box.w * m.scale));
      const int h = std::max(1, RoundToPixel(box.h * m.scale));
      if (d->kind() == DrawKind::Image) {
        out->push_back({static_cast<const ImageDrawable*>(d)->image, w, h});
      } else if (d->kind() == DrawKind::Scatter) {
        const auto* scatter = static_cast<const ScatterDrawable*>(d);
        for (size_t i = 0; i < scatter->drawn(); ++i) {
          const Box& p = scatter->places[i];
          // A bad place is passed over alone; the others are still collected. Only the size
          // matters here, so the place is not moved to its element's box.
          if (!SaneBox(p) || p.w <= 0.0f || p.h <= 0.0f) continue;
          out->push_back({scatter->image, std::max(1, RoundToPixel(p.w * m.scale)),
                          std::max(1, RoundToPixel(p.h * m.scale))});
        }
      } else if (d->kind() == DrawKind::Slider) {
        const auto* slider = static_cast<const SliderDrawable*>(d);
        // The full width is asked for even when the slider is partly filled, because AddImage
        // keeps the whole picture's rectangle and only cuts the columns shown.
        if (!slider->fill_image.empty()) out->push_back({slider->fill_image, w, h});
      } else if (d->kind() == DrawKind::Text && text != nullptr) {
        const auto* label = static_cast<const TextLabel*>(d);
        if (!label->text().empty()) {
          glyphs->clear();
          // Called for what it does to the glyph cache; the placed glyphs are thrown away at the
          // next label.
          text->Place(*label, box, m, glyphs);
        }
      }
    }
  }
  // Children are visited even when this element draws nothing or has an unusable box.
  for (const auto& child : element.children()) CollectFrom(*child, m, text, glyphs, out);
}

}  // namespace

// The same picture may be listed several times, once for each use, as nothing here removes
// duplicates.
void CollectScreenPictures(const std::vector<Element*>& roots, const ScreenMapping& mapping, TextPainter* text,
                           std::vector<PictureUse>* out) {
  out->clear();
  std::vector<GlyphBlit> glyphs;
  for (const Element* root : roots)
    if (root != nullptr) CollectFrom(*root, mapping, text, &glyphs, out);
}

// Rounds the edges and subtracts, instead of rounding a width, so the right and bottom edges lie
// where the mapping puts them.
SDL_Rect LayoutClip(const ScreenMapping& m) {
  const int x0 = RoundToPixel(m.offset_x);
  const int y0 = RoundToPixel(m.offset_y);
  const int x1 = RoundToPixel(m.X(kLayoutWidth));
  const int y1 = RoundToPixel(m.Y(kLayoutHeight));
  return {x0, y0, x1 - x0, y1 - y0};
}

// `out` is borrowed for the length of the call: the Add methods write through out_, which is null
// outside Build.
void DrawListBuilder::Build(const std::vector<Element*>& roots, const ScreenMapping& mapping, DrawList* out) {
  mapping_ = mapping;
  out_ = out;
  out->steps.clear();
  out->glyphs.clear();
  out->window_w = mapping.window_w;
  out->window_h = mapping.window_h;
  out->layout = LayoutClip(mapping);
  has_last_ = false;  // asked again each frame: a picture may have failed to decode since
  const Box screen{0.0f, 0.0f, kLayoutWidth, kLayoutHeight};
  for (const Element* root : roots) {
    if (root == nullptr) continue;
    // A root may itself hang under another element; its box is then relative to that parent and
    // not to the whole layout.
    AddElement(*root, root->parent() ? root->engine().WorldBox(*root->parent()) : screen);
  }
  out_ = nullptr;
}

// Positions take the offset and the scale, sizes the scale alone. Nothing is rounded yet; each
// kind of step rounds in its own way.
SDL_FRect DrawListBuilder::ToWindow(const Box& box) const {
  return {mapping_.X(box.x), mapping_.Y(box.y), box.w * mapping_.scale, box.h * mapping_.scale};
}

// The element's own steps come before those of its children, which therefore paint over it. An
// inactive element hides its subtree.
void DrawListBuilder::AddElement(const Element& element, const Box& parent_box) {
  if (element.dead() || !element.active_self()) return;
  // Worked out on the way down, as WorldBox would from the top.
  const Box box = ChildBox(parent_box, element.rect);
  const Drawable* d = element.drawable();
  // An unusable box stops only this element's drawing; children are still visited and tested by
  // their own boxes.
  if (d != nullptr && SaneBox(box)) {
    switch (d->kind()) {
      case DrawKind::Image:
        AddImage(element, 0, static_cast<const ImageDrawable*>(d)->image, d->color, ToWindow(box), 1.0f);
        break;
      case DrawKind::Colour:
        AddFill(element, 0, ToWindow(box), d->color);
        break;
      case DrawKind::Text:
        AddLabel(element, *static_cast<const TextLabel*>(d), box);
        break;
      case DrawKind::Slider:
        AddSlider(element, *static_cast<const SliderDrawable*>(d), ToWindow(box));
        break;
      case DrawKind::Scatter:
        AddScatter(element, *static_cast<const ScatterDrawable*>(d), box);
        break;
    }
  }
  for (const auto& child : element.children()) AddElement(*child, box);
}

// Steps that fall wholly outside the layout or are empty end here, which keeps the promise that
// bounds are never empty. Only bounds is clipped; a picture's dst stays whole. The kind is mixed
// in last so that equal numbers from different kinds of step give different signatures. The
// element pointer is borrowed.
void DrawListBuilder::AddStep(const Element& element, uint32_t part, DrawStep step, uint64_t signature) {
  SDL_Rect bounds;
  if (!ClipRect(step.bounds, out_->layout, &bounds)) return;
  step.bounds = bounds;
  step.element = &element;
  step.part = part;
  step.signature = MixHash(signature, static_cast<uint64_t>(step.kind));
  out_->steps.push_back(step);
}

void DrawListBuilder::AddFill(const Element& element, uint32_t part, const SDL_FRect& dst, const Color& color) {
  if (color.a <= 0.0f || dst.w <= 0.0f || dst.h <= 0.0f) return;
  DrawStep step;
  step.kind = DrawStepKind::Fill;
  step.bounds = PixelCover(dst);
  step.colour = Premultiplied(color);
  // An opacity just above zero can still round to alpha 0, and such a fill would change no pixel.
  if ((step.colour >> 24) == 0) return;
  uint64_t h = MixHash(step.colour, static_cast<uint64_t>(step.bounds.x) << 32 | static_cast<uint32_t>(step.bounds.y));
  h = MixHash(h, static_cast<uint64_t>(step.bounds.w) << 32 | static_cast<uint32_t>(step.bounds.h));
  AddStep(element, part, step, h);
}

// Remembers one path only, which is enough for runs of the same picture. A missing result is
// remembered as well, until Build forgets it for the next frame.
uint32_t DrawListBuilder::ResolvePicture(const std::string& path) {
  if (has_last_ && path == last_path_) return last_picture_;
  last_picture_ = pictures_.Resolve(path);
  last_path_ = path;
  has_last_ = true;
  return last_picture_;
}

void DrawListBuilder::AddImage(const Element& element, uint32_t part, const std::string& path, const Color& tint,
                               const SDL_FRect& dst, float shown_fraction) {
  if (tint.a <= 0.0f || shown_fraction <= 0.0f) return;
  const uint32_t picture = ResolvePicture(path);
  if (picture == PictureResolver::kMissing) {
    // The box ignores the tint and is cut by the fraction, so a slider whose fill picture is
    // missing still shows its value.
    AddFill(element, part, {dst.x, dst.y, dst.w * shown_fraction, dst.h}, Color{1.0f, 0.0f, 1.0f, 1.0f});
    return;
  }
  if (dst.w <= 0.0f || dst.h <= 0.0f) return;
  DrawStep step;
  step.kind = DrawStepKind::Picture;
  step.picture = picture;
  const int w = std::max(1, RoundToPixel(dst.w));
  const int h = std::max(1, RoundToPixel(dst.h));
  step.dst = {RoundToPixel(dst.x), RoundToPixel(dst.y), w, h};
  step.tint = {static_cast<uint8_t>(ToByte(tint.r)), static_cast<uint8_t>(ToByte(tint.g)),
               static_cast<uint8_t>(ToByte(tint.b)), static_cast<uint8_t>(ToByte(tint.a))};
  if (step.tint.a == 0) return;
  // At least one column shows for any fraction above zero. With w 200 and a fraction of 0.25,
  // shown_w is 50 while dst stays 200 wide, so the picture is cut and not squeezed.
  step.shown_w = shown_fraction >= 1.0f
                     ? w
                     : std::max(1, RoundToPixel(static_cast<float>(w) * shown_fraction));
  step.bounds = {step.dst.x, step.dst.y, step.shown_w, h};
  uint64_t sig = MixHash(picture, SizeKey(w, h));
  sig = MixHash(sig, static_cast<uint64_t>(static_cast<uint32_t>(step.dst.x)) << 32 | static_cast<uint32_t>(step.dst.y));
  sig = MixHash(sig, static_cast<uint64_t>(step.shown_w));
  sig = MixHash(sig, static_cast<uint64_t>(step.tint.r) << 24 | static_cast<uint64_t>(step.tint.g) << 16 |
                         static_cast<uint64_t>(step.tint.b) << 8 | step.tint.a);
  AddStep(element, part, step, sig);
}

void DrawListBuilder::AddCircle(const Element& element, uint32_t part, float cx, float cy, float radius,
                                const Color& color) {
  if (color.a <= 0.0f || radius <= 0.0f) return;
  DrawStep step;
  step.kind = DrawStepKind::Circle;
  step.colour = Premultiplied(color);
  step.cx = cx;
  step.cy = cy;
  step.radius = radius;
  // One extra pixel on each side leaves room for the soft rim, which reaches past the radius.
  // Centre 50 and radius 6 give 43 to 57.
  const int x0 = static_cast<int>(std::floor(cx - radius)) - 1, y0 = static_cast<int>(std::floor(cy - radius)) - 1;
  const int x1 = static_cast<int>(std::ceil(cx + radius)) + 1, y1 = static_cast<int>(std::ceil(cy + radius)) + 1;
  step.bounds = {x0, y0, x1 - x0, y1 - y0};
  uint64_t sig = MixHash(step.colour, FloatBits(cx) << 32 | FloatBits(cy));
  sig = MixHash(sig, FloatBits(radius));
  AddStep(element, part, step, sig);
}

// Back, fill and knob are parts 0, 1 and 2, in painting order, and slider.color multiplies them
// all. At fraction 0 the fill adds no step.
void DrawListBuilder::AddSlider(const Element& element, const SliderDrawable& slider, const SDL_FRect& dst) {
  if (slider.color.a <= 0.0f) return;
  const float f = slider.Fraction();
  AddFill(element, 0, dst, Mul(slider.back_color, slider.color));
  if (!slider.fill_image.empty()) {
    AddImage(element, 1, slider.fill_image, Mul(slider.fill_color, slider.color), dst, f);
  } else {
    AddFill(element, 1, {dst.x, dst.y, dst.w * f, dst.h}, Mul(slider.fill_color, slider.color));
  }
  if (slider.interactive) {
    // In window pixels: a bar 20 high gets radius 15, while one 4 high would get 3 and is raised
    // to 6.
    const float radius = std::max(dst.h * 0.75f, 6.0f);
    AddCircle(element, 2, dst.x + dst.w * f, dst.y + dst.h * 0.5f, radius,
              Mul(Color{1.0f, 1.0f, 1.0f, 1.0f}, slider.color));
  }
}

void DrawListBuilder::AddScatter(const Element& element, const ScatterDrawable& scatter, const Box& box) {
  for (size_t i = 0; i < scatter.drawn(); ++i) {
    const Box& p = scatter.places[i];
    const Box place{box.x + p.x, box.y + p.y, p.w, p.h};
    // The part is the place's own index, so skipping one place does not change the keys of those
    // after it.
    if (SaneBox(place)) AddImage(element, static_cast<uint32_t>(i), scatter.image, scatter.color, ToWindow(place), 1.0f);
  }
}

void DrawListBuilder::AddLabel(const Element& element, const TextLabel& label, const Box& box) {
  DrawStep step;
  step.kind = DrawStepKind::Glyphs;
  // Labels share one glyph vector, so a label is kept as a range of indices; pointers would break
  // when the vector grows.
  const size_t begin = out_->glyphs.size();
  text_.Place(label, box, mapping_, &out_->glyphs);
  const size_t end = out_->glyphs.size();
  if (end == begin) return;
  step.glyph_begin = static_cast<uint32_t>(begin);
  step.glyph_end = static_cast<uint32_t>(end);
  uint64_t sig = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  for (size_t i = begin; i < end; ++i) {
    const GlyphBlit& g = out_->glyphs[i];
    const SDL_Rect r{g.x, g.y, g.src.w, g.src.h};
    // Starts from the first glyph, since a union with the empty rectangle at 0, 0 would stretch
    // the bounds to the window's corner.
    if (i == begin) bounds = r;
    else bounds = RectUnion(bounds, r);
    sig = MixHash(sig, static_cast<uint64_t>(g.page) << 48 | static_cast<uint64_t>(g.src.x) << 32 |
                           static_cast<uint64_t>(g.src.y) << 16 | static_cast<uint64_t>(g.alpha));
    sig = MixHash(sig, static_cast<uint64_t>(static_cast<uint32_t>(g.x)) << 32 | static_cast<uint32_t>(g.y));
    sig = MixHash(sig, static_cast<uint64_t>(g.colour) << 32 | static_cast<uint32_t>(g.src.w << 16 | g.src.h));
  }
  step.bounds = bounds;
  AddStep(element, 0, step, sig);
}

}  // namespace ame

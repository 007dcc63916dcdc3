// What an element draws. One drawable per element at most; the renderer reads these
// and never changes them. The colour with opacity is the element's material colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/types.h"

namespace ame {

enum class DrawKind { Image, Colour, Text, Slider, Scatter };

class Drawable {
 public:
  explicit Drawable(DrawKind kind) : kind_(kind) {}
  virtual ~Drawable() = default;
  DrawKind kind() const { return kind_; }

  // Material colour: a tint for images and text, the fill for colour overlays.
  // Opacity at or below 0 draws nothing, at or above 1 draws opaque.
  Color color;

 private:
  DrawKind kind_;
};

// A picture from the assets folder, scaled to the element's rectangle.
class ImageDrawable : public Drawable {
 public:
  ImageDrawable() : Drawable(DrawKind::Image) {}
  std::string image;  // path relative to the assets folder, e.g. "ui/title.png"
};

// One picture drawn at many places in the element's box, each at its own size, in order
// (the drops of a rain): the renderer walks one element for them all. At most kMaxPlaces
// are drawn.
class ScatterDrawable : public Drawable {
 public:
  static constexpr size_t kMaxPlaces = 1024;
  ScatterDrawable() : Drawable(DrawKind::Scatter) {}
  std::string image;
  std::vector<Box> places;  // layout units, from the element's top-left corner
  size_t drawn() const { return places.size() < kMaxPlaces ? places.size() : kMaxPlaces; }
};

// A plain rectangle of the material colour (fade overlays, dimmers, panel backs).
class ColourDrawable : public Drawable {
 public:
  ColourDrawable() : Drawable(DrawKind::Colour) {}
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A text label that breaks Japanese lines by the usual rules. The raw text is the
// text as last set, unbroken; "\n" in it is a forced line break.
//
// Two per-character effects act on it, both indexed by UTF-16 code units of the raw
// text: a visible count (only characters below it are drawn) and one character's
// opacity. Indices at or past the end change nothing.
class TextLabel : public Drawable {
 public:
  TextLabel() : Drawable(DrawKind::Text), revision_(NextRevision()) {}

  void SetText(std::string utf8);
  const std::string& text() const { return text_; }
  // Length of the raw text in UTF-16 code units.
  int Utf16Length() const { return static_cast<int>(utf16_.size()); }
  char16_t Utf16At(int index) const { return utf16_[static_cast<size_t>(index)]; }
  const std::u16string& utf16() const { return utf16_; }
  // A new number on every change that needs a new layout, so a renderer can cache. Numbers
  // are never given twice, to any label: a label born where a freed one lived is not
  // taken for it.
  uint64_t revision() const { return revision_; }

  float font_size = 56.0f;  // layout units
  HAlign align = HAlign::Center;
  VAlign valign = VAlign::Middle;
  float line_spacing = 1.25f;  // multiple of the font size

  // Visible-count effect: negative when off (every character drawn).
  int visible_count = -1;
  // Per-character opacity effect: index -1 when off.
  int faded_index = -1;
  uint8_t faded_alpha = 255;

 private:
  static uint64_t NextRevision();

  std::string text_;
  std::u16string utf16_;
  uint64_t revision_;
};

// A horizontal gauge or slider: value within [min_value, max_value].
class SliderDrawable : public Drawable {
 public:
  SliderDrawable() : Drawable(DrawKind::Slider) {}
  float value = 0.0f;
  float min_value = 0.0f;
  float max_value = 1.0f;
  bool interactive = false;  // a slider the player drags (true) or a gauge (false)
  Color fill_color{0.55f, 0.78f, 1.0f, 1.0f};
  Color back_color{0.1f, 0.15f, 0.25f, 0.8f};
  std::string fill_image;  // optional picture for the filled part
  // The fraction of the bar that is filled, clamped to [0, 1].
  float Fraction() const;
};

}  // namespace ame

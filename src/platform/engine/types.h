// Small value types shared by the engine, the renderer and the game.
#pragma once

#include <cstdint>
#include <string>

namespace ame {

// Layout units: the screen is 1080 x 1920 units; x grows to the right, y grows downwards.
constexpr float kLayoutWidth = 1080.0f;
constexpr float kLayoutHeight = 1920.0f;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Vec2&) const = default;
};

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  bool operator==(const Color&) const = default;
};

// The point of the parent that an element is pinned to; the same point of the element itself
// is what gets pinned. `Fill` stretches the element over its parent (size is then an inset).
enum class Anchor {
  Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight, Fill
};

struct RectTransform {
  Anchor anchor = Anchor::Center;
  Vec2 pos;   // offset of the element's anchor point from the parent's anchor point
  Vec2 size;  // width and height in layout units
};

// An axis-aligned rectangle in layout units (top-left corner and size).
struct Box {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

bool ParseAnchor(const std::string& text, Anchor* out);

}  // namespace ame

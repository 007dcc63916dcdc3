// How the 1080 x 1920 layout sits in the window: scaled to fit, aspect kept, centred,
// with black bars on the sides that are left over.
#pragma once

#include <algorithm>

#include "platform/engine/types.h"

namespace ame {

// std::lround for window coordinates, without the library call (the draw list rounds a few
// thousand a frame): half away from zero, exactly, for any |v| below 2^31.
inline int RoundToPixel(float v) {
  const int whole = static_cast<int>(v);               // towards zero
  const float rest = v - static_cast<float>(whole);  // exact: both lie within a factor of two
  return rest >= 0.5f ? whole + 1 : rest <= -0.5f ? whole - 1 : whole;
}

struct ScreenMapping {
  float scale = 0.5f;     // window pixels per layout unit
  float offset_x = 0.0f;  // window pixel of layout x = 0
  float offset_y = 0.0f;
  int window_w = 540;
  int window_h = 960;

  static ScreenMapping Fit(int window_w, int window_h) {
    ScreenMapping m;
    m.window_w = std::max(1, window_w);
    m.window_h = std::max(1, window_h);
    m.scale = std::min(static_cast<float>(m.window_w) / kLayoutWidth, static_cast<float>(m.window_h) / kLayoutHeight);
    m.offset_x = (static_cast<float>(m.window_w) - kLayoutWidth * m.scale) * 0.5f;
    m.offset_y = (static_cast<float>(m.window_h) - kLayoutHeight * m.scale) * 0.5f;
    return m;
  }

  float X(float layout_x) const { return offset_x + layout_x * scale; }
  float Y(float layout_y) const { return offset_y + layout_y * scale; }
  Vec2 ToLayout(float window_x, float window_y) const {
    return {(window_x - offset_x) / scale, (window_y - offset_y) / scale};
  }
  bool operator==(const ScreenMapping&) const = default;
};

}  // namespace ame

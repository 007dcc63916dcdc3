// The shop and settings panels are in view at their place in the layout and out of view
// moved below the bottom edge of the screen.
#pragma once

#include "platform/engine/types.h"

namespace ame {

inline constexpr Vec2 kPanelShown{0.0f, 0.0f};
inline constexpr Vec2 kPanelHidden{0.0f, 900.0f};

}  // namespace ame

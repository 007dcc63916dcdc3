// The choice of the stage music on the settings panel: Btn.BGM1 to Btn.BGM10.
#pragma once

#include "core/game.h"

namespace ame {

inline constexpr int kTrackCount = 10;

// Btn.BGM1..BGM10 and the volume bindings of the settings panel.
void RegisterMusicChoice(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame

// The composition root: every component type and handler of the game, from every
// subsystem, registered in one place.
#pragma once

#include "core/game.h"
#include "platform/engine/registry.h"

namespace ame {

void RegisterGame(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame

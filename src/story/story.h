// The story subsystem: the episode list, the novel player, the text reveal and the fades.
#pragma once

#include "core/game.h"

namespace ame {

// Registers the story's components and handlers.
void RegisterStory(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame

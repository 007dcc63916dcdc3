/*
 * Fills the caller's two registries in one pass: the engine's builtins first, then each
 * subsystem's own component types, handlers or both, tied to the one `game` where the call takes
 * it.
 */
#include "app/register_game.h"

#include "ads/ads.h"
#include "audio/music_choice.h"
#include "audio/sound_player.h"
#include "core/btn.h"
#include "core/effects.h"
#include "core/flow_components.h"
#include "core/game.h"
#include "platform/engine/builtin.h"
#include "ranking/ranking.h"
#include "stage1/ame_controller.h"
#include "stage2/g2_controller.h"
#include "story/story.h"

namespace ame {

void RegisterGame(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterBuiltins(components, handlers);
  RegisterGameComponent<Btn>(components, game);
  RegisterGameComponent<StartMae>(components, game);
  RegisterGameComponent<DebugOnly>(components, game);
  // Each call gets only the registries it adds to: effects and sound players add component types
  // alone, while the menu, its fades and the ranking add handlers alone.
  RegisterMenuHandlers(game, handlers);
  RegisterEffects(game, components);
  RegisterSoundPlayers(game, components);
  RegisterMenuFades(handlers);
  RegisterMusicChoice(game, components, handlers);
  RegisterAds(game, components, handlers);
  RegisterStageOne(game, components, handlers);
  RegisterStageTwo(game, components, handlers);
  RegisterRanking(game, handlers);
  RegisterStory(game, components, handlers);
}

}  // namespace ame

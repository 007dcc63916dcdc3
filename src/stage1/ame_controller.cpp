#include "stage1/ame_controller.h"

#include "audio/sound_player.h"

namespace ame {

void Ame::Setup() { game().services.display->KeepAwake(true); }

void Ame::Tick(float dt) {
  // Move to the episode list, two seconds after the button.
  if (state().Ame.SceneF) {
    time -= dt;
    if (time <= 0.0f) {
      time = 0.0f;
      state().Ame.SceneF = false;
      Sound::DeleteInstance(game());
      game().engine.LoadScreen("Story");
    }
  }
}

void RegisterStageOne(Game& game, ComponentRegistry& components, HandlerRegistry&) {
  RegisterGameComponent<Ame>(components, game);
}

}  // namespace ame

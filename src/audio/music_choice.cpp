#include "audio/music_choice.h"

#include "audio/sound_player.h"
#include "audio/volume.h"
#include "audio/volume_look.h"
#include "core/btn.h"
#include "core/keys.h"
#include "platform/engine/element.h"

namespace ame {

void Btn::BGM(int track) {
  // The surviving music player goes, so that the player of the new track on the reloaded
  // screen survives instead and is heard; the same track chosen again starts over.
  Sound2::DeleteInstance(game());
  state().Ame.SettingChangeF = true;
  Write(store(), keys::BGMSelect, track);
  store().Save();
  game().engine.LoadScreen("Ame");
}

void RegisterMusicChoice(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  for (int n = 1; n <= kTrackCount; ++n) {
    handlers.Register("BGM" + std::to_string(n), Btn::kTypeName, [n](Element& control) {
      if (Btn* btn = control.GetComponent<Btn>()) btn->BGM(n);
    });
  }
  RegisterVolumes(game, components, handlers);
  RegisterSliderLook(game, components);
}

}  // namespace ame

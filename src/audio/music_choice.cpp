#include "audio/music_choice.h"

#include "audio/sound_player.h"
#include "audio/volume.h"
#include "audio/volume_look.h"
#include "core/btn.h"
#include "core/keys.h"
#include "core/screens.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

void Btn::BGM(int track) {
  // The surviving music player goes, so that the player of the new track on the reloaded
  // screen survives instead and is heard; the same track chosen again starts over.
  Sound2::DeleteInstance(game());
  state().Ame.SettingChangeF = true;
  Write(store(), keys::BGMSelect, track);
  store().Save();
  LoadScreen(game(), Screen::Ame);
}

void TrackChoice::VisitFields(FieldVisitor& f) {
  for (int n = 1; n <= kTrackCount; ++n) f.Ref("Track" + std::to_string(n), Track[static_cast<size_t>(n - 1)], true);
}

void TrackChoice::Setup() {
  const int chosen = Read(store(), keys::BGMSelect);
  if (chosen < 1 || chosen > kTrackCount) return;
  Element* button = Track[static_cast<size_t>(chosen - 1)];
  if (button != nullptr && button->drawable() != nullptr) button->drawable()->color = {1.0f, 0.84f, 0.5f, 1.0f};
}

void RegisterMusicChoice(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  for (int n = 1; n <= kTrackCount; ++n) {
    RegisterBtnHandler(handlers, "BGM" + std::to_string(n), [n](Btn& btn, Element&) { btn.BGM(n); });
  }
  RegisterGameComponent<TrackChoice>(components, game);
  RegisterVolumes(game, components, handlers);
  RegisterSliderLook(game, components);
}

}  // namespace ame

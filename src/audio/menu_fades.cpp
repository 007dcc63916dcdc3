// The two menu actions that begin with a fade of a sound player: the move to the episode
// list fades the rain out (stage one's tick loads the list two seconds later), and choosing
// an episode fades the music out.
#include "audio/sound_player.h"
#include "core/btn.h"
#include "core/screens.h"

namespace ame {

void Btn::SceneF() {
  state().Ame.SceneF = true;
  Sound::BGMFade1(game());
  PrepareScreenAhead(game(), Screen::Story);
}

void Btn::StoryF1() { Sound2::BGMFade1(game()); }

void RegisterMenuFades(HandlerRegistry& handlers) {
  RegisterBtnHandler(handlers, "SceneF", &Btn::SceneF);
  RegisterBtnHandler(handlers, "StoryF1", &Btn::StoryF1);
}

}  // namespace ame

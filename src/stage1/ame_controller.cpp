#include "stage1/ame_controller.h"

#include <string>

#include "audio/sound_player.h"
#include "core/btn.h"
#include "core/keys.h"
#include "core/panels.h"
#include "core/screens.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "stage1/stage_furniture.h"
#include "upgrades/stage_one_ladders.h"
#include "upgrades/stage_one_shop.h"

namespace ame {

namespace {
constexpr int kPromptPlaces = 6;  // YoseiOn1..6 and DogaOn1..6

template <size_t N>
void HideAll(const std::array<Element*, N>& elements) {
  for (Element* e : elements)
    if (e) e->SetActive(false);
}
}  // namespace

void Ame::VisitFields(FieldVisitor& f) {
  VisitStageScreenRefs(f, *this);
  f.Ref("Setting", Setting, true);
  f.Label("Yousei", Yousei, true);
  RefArray(f, "YoseiOn", YoseiOn);
  RefArray(f, "DogaOn", DogaOn);
}

void Ame::ShowBalance() {
  if (IsBottleTier(state().Ame.Cup) && Point) Point->SetText(BalanceText(static_cast<float>(PointTime), state().Ame.Cup));
}

void Ame::Setup() {
  AmeClassState& s = state().Ame;
  Game& g = game();
  g.services.display->KeepAwake(true);
  state().StorySelect.FadeF = false;

  // The move to the episode list outlives reloads of this screen only: a player who left
  // stage one another way (タイトル, はじめから) before it came did not ask to be taken
  // there on the next visit.
  const bool reload_of_stage_one = g.engine.loads() == s.SetUpAtLoad + 1;
  if (!reload_of_stage_one) s.SceneF = false;
  s.SetUpAtLoad = g.engine.loads();

  ShowTrack(g, Music);
  // A reload flag keeps the character and background of the previous load.
  const bool reloaded = s.SettingChangeF || s.ShopChangeF || s.YouseiF || s.DogaF || s.MusicStopF;
  ShowStageScene(g, *this, s.R1, s.R2, /*keep_previous=*/reloaded);

  s.Cup = Read(store(), keys::Botoru);
  if (IsBottleTier(s.Cup) && PointSlider) PointSlider->max_value = static_cast<float>(s.Cup);
  s.TimePlusShizuku = Read(store(), keys::PlusShizuku);
  PointTime = Read(store(), keys::NowShizuku);
  if (PointSlider) PointSlider->value = static_cast<float>(PointTime);
  ShowBalance();

  // The first flag that is set tells why the screen was reloaded; only it is cleared.
  if (s.SettingChangeF) {
    s.SettingChangeF = false;
    Setting->rect.pos = kPanelShown;
    Gage->SetActive(false);
    Menu->SetActive(false);
  } else if (s.ShopChangeF) {
    s.ShopChangeF = false;
    NyusyuOn->SetActive(true);
    Shop->rect.pos = kPanelShown;
    Gage->SetActive(false);
    Menu->SetActive(false);
  } else if (s.YouseiF) {
    s.YouseiF = false;
    YoseI->SetActive(true);
    Yousei->SetText("+" + std::to_string(Read(store(), keys::Yosei)) + "P");
  } else if (s.DogaF) {
    s.DogaF = false;
    YoseI->SetActive(true);
    Yousei->SetText("+" + std::to_string(Read(store(), keys::Doga)) + "P");
  } else if (s.MusicStopF) {
    s.MusicStopF = false;
  } else {
    Fade1->SetActive(true);
  }
  PlayTime();
}

void Ame::PlayTime() { ShowPlayTime(store(), AllTime); }

void Ame::Tick(float dt) {
  AmeClassState& s = state().Ame;
  Game& g = game();

  // 1. The move to the episode list, two seconds after the button.
  if (s.SceneF) {
    time -= dt;
    if (time <= 0.0f) {
      time = 0.0f;
      s.SceneF = false;
      Sound::DeleteInstance(g);
      LoadScreen(g, Screen::Story);
    }
  }

  // 2. Drops accumulate: the rate is formed as an integer, then made a float.
  PointTime += static_cast<double>(dt) * static_cast<double>(s.TimePlusShizuku + 1);

  // 3. Once per save period the running balance is shown and stored.
  TickSavePeriod(g, *this, s.PlusShizukuTime, dt, keys::NowShizuku, PointTime, [this] { ShowBalance(); });

  // 4. The bottle holds no more than its capacity (after the save, as the game always did).
  if (PointTime >= static_cast<double>(s.Cup)) PointTime = static_cast<double>(s.Cup);

  // 5. The track has ended: store a new random one and reload.
  if (s.MusicStopF) {
    Write(store(), keys::BGMSelect, g.random().Range(1, 11));
    store().Save();
    LoadScreen(g, Screen::Ame);
  }

  // 6. The reward popup lives three seconds.
  time3 -= dt;
  if (time3 <= 0.0f && YoseI) YoseI->SetActive(false);

  // 7. The rain fairy shows up at one of six places.
  s.Ytime -= dt;
  if (s.Ytime <= 0.0f) s.Ytime = 0.0f;
  if (s.Ytime <= 0.0f && !TimeYoseiF) {
    TimeYoseiF = true;
    HideAll(YoseiOn);
    ShowNumbered(YoseiOn, g.random().Range(1, kPromptPlaces + 1));
  }

  // 8. So does the video prompt.
  s.Dtime -= dt;
  if (s.Dtime <= 0.0f) s.Dtime = 0.0f;
  if (s.Dtime <= 0.0f && !TimeDogaF) {
    TimeDogaF = true;
    HideAll(DogaOn);
    ShowNumbered(DogaOn, g.random().Range(1, kPromptPlaces + 1));
  }

  // 9. A play minute: counted, sent to the ranking and shown.
  if (TickPlayMinute(g, *this, s.T60, dt)) Btn::Save(g);

  // 10. The clock, every frame.
  ShowClock(g, *this);
}

void RegisterStageOne(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<Ame>(components, game);
  RegisterStageOneShop(game, components, handlers);
  RegisterBtnHandler(handlers, "Yousei", &Btn::Yousei);
  RegisterBtnHandler(handlers, "DogaQ", &Btn::DogaQ);
  RegisterBtnHandler(handlers, "Doga", &Btn::Doga);
}

}  // namespace ame

#include "stage2/g2_controller.h"

#include <string>

#include "core/btn.h"
#include "core/keys.h"
#include "core/panels.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "stage1/stage_furniture.h"
#include "stage2/tap.h"
#include "upgrades/stage_two_ladders.h"
#include "upgrades/stage_two_shop.h"

namespace ame {

void ShowStageTwoBalance(TextLabel* label, float balance, int capacity) {
  if (label != nullptr && IsBottle2Tier(capacity)) label->SetText(BalanceText(balance, capacity));
}

void G2::VisitFields(FieldVisitor& f) { VisitStageScreenRefs(f, *this); }

void G2::ShowBalance() { ShowStageTwoBalance(Point, static_cast<float>(state().G2.PointTime), state().G2.Cup); }

void G2::Setup() {
  G2ClassState& s = state().G2;
  Game& g = game();
  g.services.display->KeepAwake(true);
  state().StorySelect.FadeF = false;

  ShowTrack(g, Music);
  // A purchase reload keeps the character and background of the previous load.
  ShowStageScene(g, *this, s.R1, s.R2, /*keep_previous=*/s.ShopChangeF);

  s.Cup = Read(store(), keys::Botoru2);
  if (IsBottle2Tier(s.Cup) && PointSlider) PointSlider->max_value = static_cast<float>(s.Cup);
  s.TimePlusShizuku = Read(store(), keys::PlusShizuku2OnStage);
  // Whatever taps and time added since the last save is dropped here: the store counts.
  s.PointTime = Read(store(), keys::NowShizuku2);
  if (PointSlider) PointSlider->value = static_cast<float>(s.PointTime);
  ShowBalance();

  if (s.ShopChangeF) {
    s.ShopChangeF = false;
    NyusyuOn->SetActive(true);
    Shop->rect.pos = kPanelShown;
    Gage->SetActive(false);
    Menu->SetActive(false);
  } else {
    Fade1->SetActive(true);
  }
  PlayTime();
}

void G2::PlayTime() { ShowPlayTime(store(), AllTime); }

void G2::Tick(float dt) {
  G2ClassState& s = state().G2;
  Game& g = game();

  // 1. Drops trickle in at the stored rate alone: stage two has no base drop.
  s.PointTime += static_cast<double>(dt) * static_cast<double>(s.TimePlusShizuku);

  // 2. Once per save period the running balance, taps included, is shown and stored.
  TickSavePeriod(g, *this, s.PlusShizukuTime, dt, keys::NowShizuku2, s.PointTime, [this] { ShowBalance(); });

  // 3. The bottle holds no more than its capacity; after the save, so a save may store
  // one frame's gain and the taps since the last tick above it.
  if (s.PointTime >= static_cast<double>(s.Cup)) s.PointTime = static_cast<double>(s.Cup);

  // 4. The popup goes three seconds after the load.
  time3 -= dt;
  if (time3 <= 0.0f && YoseI) YoseI->SetActive(false);

  // 5. A play minute: counted and shown, never sent from this stage.
  TickPlayMinute(g, *this, s.T60, dt);

  // 6. The clock, every frame.
  ShowClock(g, *this);
}

void RegisterStageTwo(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<G2>(components, game);
  RegisterTap(game, components, handlers);
  RegisterStageTwoShop(game, components, handlers);
}

}  // namespace ame

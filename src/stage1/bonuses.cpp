// The two bonuses of stage one: the rain fairy and the video reward.
#include "core/btn.h"
#include "core/keys.h"
#include "core/screens.h"
#include "platform/engine/element.h"
#include "upgrades/stage_one_ladders.h"

namespace ame {

namespace {

constexpr float kNextFairySeconds = 52.0f;
constexpr float kNextVideoSeconds = 85.0f;
constexpr const char* kVideoQuestion = "動画広告を視聴して、\nポイントをゲットしますか？";

// Adds the line's stored reward, which is also its tier, to the stored balance (not the
// screen's running balance); a value that is not a tier grants nothing.
void Grant(ProgressStore& store, const ValueLadder& line) {
  const int reward = Read(store, line.key);
  if (line.Find(reward) != nullptr)
    Write(store, keys::NowShizuku, Read(store, keys::NowShizuku) + static_cast<float>(reward));
}

}  // namespace

void Btn::Yousei() {
  state().Ame.Ytime = kNextFairySeconds;
  Grant(store(), kFairyLadder);
  store().Save();
  state().Ame.YouseiF = true;
  LoadScreen(game(), Screen::Ame);
}

void Btn::DogaQ() {
  state().Ame.Dtime = kNextVideoSeconds;
  if (Obj1) Obj1->SetActive(true);
  if (Obj2) Obj2->SetActive(false);
  if (Obj3) Obj3->SetActive(false);
  if (Txt1) Txt1->SetText(std::to_string(Read(store(), keys::Doga)) + "Pゲット");
}

void Btn::Doga() {
  Grant(store(), kVideoLadder);
  store().Save();
  state().Ame.DogaF = true;
  if (Txt1) Txt1->SetText(kVideoQuestion);
  LoadScreen(game(), Screen::Ame);
}

}  // namespace ame

/*
 * Draws and updates what the two stage screens have in common. A controller's set-up picks the
 * track, rain, character and background here, and its tick runs the save period, the play minute
 * and the clock. Nothing is kept between calls: the countdowns and the picks r1 and r2 belong to
 * the caller and are changed through references.
 */
#include "stage1/stage_furniture.h"

#include "core/keys.h"
#include "core/number_format.h"
#include "platform/engine/element.h"

namespace ame {

void ShowTrack(Game& game, const std::array<Element*, 10>& music) {
  int n = Read(game.store, keys::BGMSelect);
  if (n < 1 || n > 10) n = game.random().Range(1, 11);
  ShowNumbered(music, n);
}

std::string BalanceText(float balance, int capacity) {
  return FormatWhole(balance) + "\n――\n" + std::to_string(capacity);
}

// 125 minutes give 2 hours and a rest of 5, shown as "2：05"; the zero is added for a rest of 0 to
// 9.
std::string PlayTimeText(int minutes) {
  const int hours = minutes / 60;
  const int rest = minutes % 60;
  return "プレイ時間\n" + std::to_string(hours) + (rest <= 9 ? "：0" : "：") + std::to_string(rest);
}

void ShowPlayTime(const ProgressStore& store, TextLabel* label) {
  if (label) label->SetText(PlayTimeText(Read(store, keys::Zikan)));
}

void ShowStageScene(Game& game, StageScreenRefs& refs, int& r1, int& r2, bool keep_previous) {
  (game.random().Range(1, 3) == 1 ? refs.Ame1 : refs.Ame2)->SetActive(true);
  if (!keep_previous) r1 = game.random().Range(1, 6);
  // r1 can be 5 while Kyara has four pictures, so a 5 shows no character.
  ShowNumbered(refs.Kyara, r1);
  if (!keep_previous) r2 = game.random().Range(1, 5);
  ShowNumbered(refs.Haikei, r2);
}

void TickSavePeriod(Game& game, StageScreenRefs& refs, float& countdown, float dt, FloatKey key, double balance,
                    const std::function<void()>& show_label) {
  countdown -= dt;
  if (countdown > 0.0f) return;
  if (refs.PointSlider) refs.PointSlider->value = static_cast<float>(balance);
  show_label();
  Write(game.store, key, static_cast<float>(balance));
  game.store.Save();
  // The period starts afresh, without carrying over the overshoot, so a frame of three seconds
  // still makes one save.
  countdown = kSavePeriod;
}

bool TickPlayMinute(Game& game, StageScreenRefs& refs, float& countdown, float dt) {
  countdown -= dt;
  if (countdown < 0.0f) countdown = 0.0f;
  if (countdown > 0.0f) return false;
  countdown = kPlayMinute;
  Write(game.store, keys::Zikan, Read(game.store, keys::Zikan) + 1);
  game.store.Save();
  // The label is read back from the store, so the new count has to be written first.
  ShowPlayTime(game.store, refs.AllTime);
  return true;
}

void ShowClock(Game& game, StageScreenRefs& refs) {
  if (refs.Zikoku) refs.Zikoku->SetText(game.services.time_text->ShortTime());
}

void VisitStageScreenRefs(FieldVisitor& f, StageScreenRefs& refs) {
  f.Slider("PointSlider", refs.PointSlider, true);
  f.Label("Point", refs.Point, true);
  f.Ref("Fade1", refs.Fade1, true);
  f.Ref("Menu", refs.Menu, true);
  f.Ref("Gage", refs.Gage, true);
  f.Ref("Shop", refs.Shop, true);
  RefArray(f, "Music", refs.Music);
  RefArray(f, "Kyara", refs.Kyara);
  RefArray(f, "Haikei", refs.Haikei);
  f.Ref("Ame1", refs.Ame1, true);
  f.Ref("Ame2", refs.Ame2, true);
  f.Ref("YoseI", refs.YoseI, true);
  f.Ref("NyusyuOn", refs.NyusyuOn, true);
  f.Label("AllTime", refs.AllTime, true);
  f.Label("Zikoku", refs.Zikoku, true);
}

}  // namespace ame

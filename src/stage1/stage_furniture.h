// Pieces both stage screens share: the stored track choice, the character and
// background pictures, the balance label and the play-time label.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/game.h"
#include "core/keys.h"
#include "platform/engine/fields.h"

namespace ame {

class SliderDrawable;
class TextLabel;

// The elements both stage screens have, under the same names; each controller adds its own.
struct StageScreenRefs {
  SliderDrawable* PointSlider = nullptr;
  TextLabel* Point = nullptr;
  Element* Fade1 = nullptr;
  Element* Menu = nullptr;
  Element* Gage = nullptr;
  Element* Shop = nullptr;
  std::array<Element*, 10> Music{};  // Music1..Music10
  std::array<Element*, 4> Kyara{};   // Kyara1..Kyara4
  std::array<Element*, 4> Haikei{};  // Haikei1..Haikei4
  Element* Ame1 = nullptr;
  Element* Ame2 = nullptr;
  Element* YoseI = nullptr;
  Element* NyusyuOn = nullptr;
  TextLabel* AllTime = nullptr;
  TextLabel* Zikoku = nullptr;
};
// All of them required.
void VisitStageScreenRefs(FieldVisitor& f, StageScreenRefs& refs);

// Both stages store their running balance once per save period (the float nearest 0.994).
inline constexpr float kSavePeriod = 0.994f;
inline constexpr float kPlayMinute = 60.0f;

// What both stages draw at random on a load, in this order: which rain falls, then the
// character r1 (1..5) and the background r2 (1..4) unless `keep_previous` (a reload keeps
// them), and shows them.
void ShowStageScene(Game& game, StageScreenRefs& refs, int& r1, int& r2, bool keep_previous);
// Once per save period the running balance is shown (the gauge, then the label through
// `show_label`, which knows its stage's capacities) and stored under `key`.
void TickSavePeriod(Game& game, StageScreenRefs& refs, float& countdown, float dt, FloatKey key, double balance,
                    const std::function<void()>& show_label);
// A play minute: when `countdown` runs out it starts again, the stored play minutes go
// up by one and the play-time label shows them. True in the frame that counted one.
bool TickPlayMinute(Game& game, StageScreenRefs& refs, float& countdown, float dt);
// The clock label, set every frame.
void ShowClock(Game& game, StageScreenRefs& refs);

// Required references named stem1..stemN (Music1..Music10, Kyara1..Kyara4, ...).
template <size_t N>
void RefArray(FieldVisitor& f, const char* stem, std::array<Element*, N>& refs) {
  for (size_t i = 0; i < N; ++i) f.Ref(stem + std::to_string(i + 1), refs[i], /*required=*/true);
}

// Shows the element of the stored track 1..10, or of a random one (not stored).
void ShowTrack(Game& game, const std::array<Element*, 10>& music);
// Shows picture n (1-based) of the set; any other number shows none.
template <size_t N>
void ShowNumbered(const std::array<Element*, N>& pictures, int n) {
  if (n >= 1 && n <= static_cast<int>(N) && pictures[static_cast<size_t>(n - 1)])
    pictures[static_cast<size_t>(n - 1)]->SetActive(true);
}
// The balance over the capacity: "124\n――\n500".
std::string BalanceText(float balance, int capacity);
// "プレイ時間\n" + hours + "：" + two-digit minutes, from the stored play minutes.
std::string PlayTimeText(int minutes);
void ShowPlayTime(const ProgressStore& store, TextLabel* label);

}  // namespace ame

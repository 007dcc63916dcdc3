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

std::string PlayTimeText(int minutes) {
  const int hours = minutes / 60;
  const int rest = minutes % 60;
  return "プレイ時間\n" + std::to_string(hours) + (rest <= 9 ? "：0" : "：") + std::to_string(rest);
}

void ShowPlayTime(const ProgressStore& store, TextLabel* label) {
  if (label) label->SetText(PlayTimeText(Read(store, keys::Zikan)));
}

}  // namespace ame

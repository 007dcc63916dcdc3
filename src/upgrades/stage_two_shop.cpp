#include "upgrades/stage_two_shop.h"

#include "core/btn.h"
#include "core/screens.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "upgrades/stage_two_ladders.h"

namespace ame {

namespace {

// A purchase pays from the stored stage-two balance (not the running one, which the
// reload throws away), writes the line's fixed value and reloads stage two with the shop
// open. Too few drops replays the notice and changes nothing.
void Buy(Btn& btn, const ValueLadder& ladder, const ValueTier& tier) {
  Game& game = btn.game();
  const float balance = Read(game.store, keys::NowShizuku2);
  // A balance that is not a number compares false and never buys.
  if (balance >= static_cast<float>(tier.price)) {
    Write(game.store, ladder.key, tier.next);
    Write(game.store, keys::NowShizuku2, balance - static_cast<float>(tier.price));
    game.state.G2.ShopChangeF = true;
    game.store.Save();
    LoadScreen(game, Screen::G2);
  } else {
    btn.ReplayNotice();
  }
}

}  // namespace

void Shop2::VisitFields(FieldVisitor& f) {
  VisitBalance(f);
  for (const ValueLadder* ladder : kStageTwoLadders) VisitTiers(f, *ladder);
  for (size_t i = 0; i < video_.size(); ++i) f.Ref("DogaKokoku" + std::to_string(i + 1), video_[i], true);
  for (std::string_view field :
       {kBottle2Ladder.label_field, kPush2Ladder.label_field, kVideo2LabelField, kRate2LabelField})
    VisitLabel(f, field);
}

// The stored balance: written by every purchase and once per save period, as the gauge is.
void Shop2::Tick(float) { ShowBalance(Read(store(), keys::NowShizuku2)); }

void Shop2::Setup() {
  ShowBalance(Read(store(), keys::NowShizuku2));
  // Each line on its own: an exact match on the stored value, or nothing for that line.
  for (const ValueLadder* ladder : kStageTwoLadders) {
    const ValueTier* tier = ladder->Find(Read(store(), ladder->key));
    if (tier == nullptr) continue;
    if (Element* e = Tier(tier->element)) e->SetActive(true);
    if (TextLabel* label = Label(ladder->label_field)) label->SetText(std::string(tier->label));
  }
  // The shop reads the unwritten per-second key with 0 and shows one more: 1 in play.
  if (TextLabel* rate = Label(kRate2LabelField))
    rate->SetText(std::string(kRate2LabelHead) + std::to_string(Read(store(), keys::PlusShizuku2InShop) + 1) + "雫");
}

void RegisterStageTwoShop(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<Shop2>(components, game);
  for (const ValueLadder* ladder : kStageTwoLadders) {
    for (size_t i = 0; i < ladder->count; ++i) {
      const ValueTier& tier = ladder->tiers[i];
      if (tier.handler.empty()) continue;
      RegisterBtnHandler(handlers, std::string(tier.handler),
                         [ladder, &tier](Btn& btn, Element&) { Buy(btn, *ladder, tier); });
    }
  }
}

}  // namespace ame

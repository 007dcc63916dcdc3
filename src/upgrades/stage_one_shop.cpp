#include "upgrades/stage_one_shop.h"

#include "core/btn.h"
#include "core/screens.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "upgrades/stage_one_ladders.h"

namespace ame {

namespace {

constexpr std::string_view kRateLabelHead = "1秒のあたりの雫上昇\n";

// A purchase: pay `price` from the stored balance, let `write_tier` store the new tier,
// then reload stage one with the shop open. Too few drops replays the notice instead.
template <class WriteTier>
void Buy(Btn& btn, int price, WriteTier write_tier) {
  Game& game = btn.game();
  const float balance = Read(game.store, keys::NowShizuku);
  // A balance that is not a number compares false and never buys.
  if (balance >= static_cast<float>(price)) {
    write_tier(game.store);
    Write(game.store, keys::NowShizuku, balance - static_cast<float>(price));
    game.state.Ame.ShopChangeF = true;
    game.store.Save();
    LoadScreen(game, Screen::Ame);
  } else {
    btn.ReplayNotice();
  }
}

}  // namespace

void Btn::ReplayNotice() {
  if (Obj1 == nullptr) return;
  Obj1->SetActive(false);
  Obj1->SetActive(true);
}

void Shop::VisitFields(FieldVisitor& f) {
  VisitBalance(f);
  for (const ValueLadder* ladder : kValueLadders) {
    VisitTiers(f, *ladder);
    VisitLabel(f, ladder->label_field);
  }
  for (const RateTier& tier : kRateTiers) VisitTier(f, tier.element);
  VisitLabel(f, kRateLabelField);
}

// The stored balance: written by every purchase and once per save period, as the gauge is.
void Shop::Tick(float) { ShowBalance(Read(store(), keys::NowShizuku)); }

void Shop::Setup() {
  ShowBalance(Read(store(), keys::NowShizuku));
  // Bottle, fairy, video: an exact match on the stored value, or nothing for that line.
  for (const ValueLadder* ladder : kValueLadders) {
    const ValueTier* tier = ladder->Find(Read(store(), ladder->key));
    if (tier == nullptr) continue;
    if (Element* e = Tier(tier->element)) e->SetActive(true);
    if (TextLabel* label = Label(ladder->label_field)) label->SetText(std::string(tier->label));
  }
  // Drops per second: the numbers follow "PlusShizuku", the element follows "ByoShizuku".
  const int plus = Read(store(), keys::PlusShizuku);
  TextLabel* rate_label = Label(kRateLabelField);
  if (rate_label)
    rate_label->SetText(std::string(kRateLabelHead) + std::to_string(plus + 1) + "雫 → " + std::to_string(plus + 2) +
                        "雫");
  const int tier = Read(store(), keys::ByoShizuku);
  for (const RateTier& rate : kRateTiers) {
    if (rate.tier != tier) continue;
    if (Element* e = Tier(rate.element)) e->SetActive(true);
    if (rate.handler.empty() && rate_label)
      rate_label->SetText(std::string(kRateLabelHead) + "現在：" + std::to_string(plus + 1) + "雫");
  }
}

void RegisterStageOneShop(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<Shop>(components, game);
  for (const ValueLadder* ladder : kValueLadders) {
    for (size_t i = 0; i < ladder->count; ++i) {
      const ValueTier tier = ladder->tiers[i];
      if (tier.handler.empty()) continue;
      const IntKey key = ladder->key;
      RegisterBtnHandler(handlers, std::string(tier.handler), [tier, key](Btn& btn, Element&) {
        Buy(btn, tier.price, [&](ProgressStore& store) { Write(store, key, tier.next); });
      });
    }
  }
  for (const RateTier& rate : kRateTiers) {
    if (rate.handler.empty()) continue;
    const RateTier tier = rate;
    RegisterBtnHandler(handlers, std::string(tier.handler), [tier](Btn& btn, Element&) {
      Buy(btn, tier.price, [&](ProgressStore& store) {
        Write(store, keys::ByoShizuku, tier.tier + 1);                           // an absolute tier
        Write(store, keys::PlusShizuku, Read(store, keys::PlusShizuku) + 1);  // an increment
      });
    });
  }
}

}  // namespace ame

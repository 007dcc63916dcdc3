// The stage-two shop on the shipped "G2": which tier element and label each stored value
// shows, and all 20 purchases against the prices and values the game sells them at.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/btn.h"
#include "stage2/stage_two_fixture.h"

namespace ame {
namespace {

using testing::kDt;

// These tests drive the shop of "G2" through the store: they write a balance and tier values, load
// the screen or run a purchase handler, then read back the elements, the labels and the store. The
// panel is built when the screen loads, so a stored value has to be written before Load() to be
// seen. A purchase works the other way round: it writes the store and leaves a load pending, and
// the next frame carries that load out. One app serves a whole test, so tests that go through
// several cases empty the store between them.
class StageTwoShopTest : public testing::StageTwoFixture {};

// What the panel shows for stored values; 0 means the key is absent. "" for no element.
struct PanelCase {
  const char* what;
  // Botoru2 and Push2 choose both an element and a label, while plus2 affects only the rate label.
  int botoru2, push2, plus2;
  const char* bottle_shown;
  const char* push_shown;
  const char* bottle_label;
  const char* push_label;
  const char* rate_label;
};

TEST_F(StageTwoShopTest, ThePanelShowsTheCurrentTierOfEachLine) {
  // A value that matches no tier shows no element and only the heading of its label: a Push2 of 3
  // lies between 2 and 5. The rate label shows the stored value plus one, so an absent key reads 1
  // and a stored 4 reads 5. In the step from 1000 to 2,000 only the second number has a separator.
  const PanelCase cases[] = {
      {"empty store", 0, 0, 0, "Botoru1", "Push1", "ボトルの上限解放\n500雫 → 1,000雫", "PUSHの雫上昇\n1雫 → 2雫",
       "1秒のあたりの雫上昇\n現在：1秒 ⇒ 1雫"},
      {"both at the top", 9999999, 10000, 0, "Botoru9", "Push13", "ボトルの上限解放\n現在：9,999,999雫",
       "PUSHの雫上昇\n現在：10,000雫", "1秒のあたりの雫上昇\n現在：1秒 ⇒ 1雫"},
      {"a tap value between tiers", 1000, 3, 0, "Botoru2", "", "ボトルの上限解放\n1,000雫 → 10,000雫",
       "PUSHの雫上昇", "1秒のあたりの雫上昇\n現在：1秒 ⇒ 1雫"},
      {"a stored per-second value shows one more", 50000, 20, 4, "Botoru4", "Push5",
       "ボトルの上限解放\n50,000雫 → 100,000雫", "PUSHの雫上昇\n20雫 → 50雫", "1秒のあたりの雫上昇\n現在：1秒 ⇒ 5雫"},
      {"grouping only in the second number", 1000000, 1000, 0, "Botoru7", "Push10",
       "ボトルの上限解放\n1,000,000雫 → 5,000,000雫", "PUSHの雫上昇\n1000雫 → 2,000雫",
       "1秒のあたりの雫上昇\n現在：1秒 ⇒ 1雫"},
      {"a bottle between tiers", 2500, 5000, 0, "", "Push12", "ボトルの上限解放", "PUSHの雫上昇\n5000雫 → 10,000雫",
       "1秒のあたりの雫上昇\n現在：1秒 ⇒ 1雫"},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one app, so a key left from the case before would make an absent value look
    // present.
    app_->store().DeleteAll();
    if (c.botoru2) app_->store().SetInt("Botoru2", c.botoru2);
    if (c.push2) app_->store().SetInt("Push2", c.push2);
    if (c.plus2) app_->store().SetInt("PlusShizuku2", c.plus2);
    // Stage one's lines, which stage two's panel must never read.
    app_->store().SetInt("Botoru", 2500);
    app_->store().SetInt("PlusShizuku", 3);
    Load();
    // The whole line is checked, so a second tier showing beside the right one fails too. With an
    // empty expected name, each element must be hidden.
    for (int i = 1; i <= 9; ++i) {
      const std::string name = "Botoru" + std::to_string(i);
      EXPECT_EQ(Active("Shop/" + name), name == c.bottle_shown) << name;
    }
    for (int i = 1; i <= 13; ++i) {
      const std::string name = "Push" + std::to_string(i);
      EXPECT_EQ(Active("Shop/" + name), name == c.push_shown) << name;
    }
    EXPECT_EQ(Text("Shop/BotoruText"), c.bottle_label);
    EXPECT_EQ(Text("Shop/PushText"), c.push_label);
    EXPECT_EQ(Text("Shop/ByoText"), c.rate_label);
    EXPECT_EQ(ActiveCount("Shop/DogaKokoku", 9), 0);
    EXPECT_EQ(Text("Shop/DogaText"), "");
  }
}

// One purchase: the control that carries it, its price and what it writes.
struct PurchaseCase {
  const char* handler;
  const char* control;
  float price;
  const char* key;
  int written;
};

// The table is built on the first call and then shared, so the returned reference stays valid.
// Within a line, each row's written value is the tier that the next row sells from: Botoru21
// writes 1000, and Botoru22 sells the step from 1000 to 10,000.
const std::vector<PurchaseCase>& Purchases() {
  static const std::vector<PurchaseCase> cases = {
      {"Botoru21", "Botoru1", 500, "Botoru2", 1000},
      {"Botoru22", "Botoru2", 1000, "Botoru2", 10000},
      {"Botoru23", "Botoru3", 10000, "Botoru2", 50000},
      {"Botoru24", "Botoru4", 50000, "Botoru2", 100000},
      {"Botoru25", "Botoru5", 100000, "Botoru2", 500000},
      {"Botoru26", "Botoru6", 500000, "Botoru2", 1000000},
      {"Botoru27", "Botoru7", 1000000, "Botoru2", 5000000},
      {"Botoru28", "Botoru8", 5000000, "Botoru2", 9999999},
      {"Push21", "Push1", 250, "Push2", 2},
      {"Push22", "Push2", 1000, "Push2", 5},
      {"Push23", "Push3", 5000, "Push2", 10},
      {"Push24", "Push4", 10000, "Push2", 20},
      {"Push25", "Push5", 25000, "Push2", 50},
      {"Push26", "Push6", 50000, "Push2", 100},
      {"Push27", "Push7", 100000, "Push2", 200},
      {"Push28", "Push8", 250000, "Push2", 500},
      {"Push29", "Push9", 500000, "Push2", 1000},
      {"Push210", "Push10", 1000000, "Push2", 2000},
      {"Push211", "Push11", 5000000, "Push2", 5000},
      {"Push212", "Push12", 9999999, "Push2", 10000},
  };
  return cases;
}

TEST_F(StageTwoShopTest, EveryPurchaseBuysAtExactlyItsPriceAndNotOneDropShort) {
  Load();
  for (const PurchaseCase& c : Purchases()) {
    SCOPED_TRACE(c.handler);
    const std::string control = "Shop/" + std::string(c.control);
    ASSERT_TRUE(E(control)->RunsOnPress(c.handler)) << "the shop element carries its purchase";
    ASSERT_EQ(E(control)->GetComponent<Btn>()->Obj1, E("Shop/NotEnough"));
    // One drop short: the notice comes up anew, nothing is written or saved.
    StoreBalance(c.price - 1.0f);
    const uint64_t saves = app_->store().save_count();
    Element* notice = E("Shop/NotEnough");
    notice->SetActive(true);
    app_->Frame(kDt);  // shown a frame already: the replay must start it over
    SaveIn(100.0f);
    RunHandler(c.handler, control);
    EXPECT_TRUE(notice->active_self());
    EXPECT_FALSE(app_->store().Has(c.key));
    EXPECT_EQ(Stored(), c.price - 1.0f);
    EXPECT_EQ(app_->store().save_count(), saves);
    EXPECT_FALSE(app_->engine().load_pending());
    EXPECT_FALSE(app_->state().G2.ShopChangeF);
    // Exactly the price: bought, the balance 0, the flag set, saved, reloaded with the shop.
    StoreBalance(c.price);
    // StoreBalance() saves as well, so the count is read after it. The one save expected below is
    // then the purchase's own.
    const uint64_t before = app_->store().save_count();
    RunHandler(c.handler, control);
    EXPECT_EQ(app_->store().GetInt(c.key, -1), c.written);
    EXPECT_EQ(Stored(), 0.0f);
    EXPECT_EQ(app_->store().save_count(), before + 1);
    EXPECT_TRUE(app_->state().G2.ShopChangeF);
    EXPECT_TRUE(app_->engine().load_pending());
    // This frame performs the pending load, which also clears the flag. The shop's position and
    // NyusyuOn show that the player lands back in the shop.
    app_->Frame(kDt);
    EXPECT_EQ(app_->engine().screen_name(), "G2");
    EXPECT_FALSE(app_->state().G2.ShopChangeF);
    EXPECT_TRUE(Active("NyusyuOn"));
    EXPECT_EQ(E("Shop")->rect.pos, (Vec2{0, 0}));
    // Several rows write the same key, so it must be gone before the next row can check that a
    // refused purchase leaves it absent.
    app_->store().DeleteAll();
    Load();
  }
}

TEST_F(StageTwoShopTest, ANoticeReplayedWhileShowingStartsOver) {
  Load();
  // 10 is far below Push21's price of 250, so both presses are refused and raise the notice.
  StoreBalance(10.0f);
  Element* notice = E("Shop/NotEnough");
  RunHandler("Push21", "Shop/Push1");
  testing::RunFor(*app_, 1.3);  // most of its 1.5 seconds
  ASSERT_TRUE(notice->active_self());
  RunHandler("Push21", "Shop/Push1");
  // This ends 2.3 seconds after the first press but only 1.0 after the second, so a notice still
  // on its first 1.5 seconds would be gone.
  testing::RunFor(*app_, 1.0);
  EXPECT_TRUE(notice->active_self()) << "the second press gave it its whole time again";
}

TEST_F(StageTwoShopTest, APurchaseWritesItsOwnValueWhateverTheTierAndABrokenBalanceNeverBuys) {
  app_->store().SetInt("Push2", 100);
  app_->store().SetInt("Botoru2", 9999999);
  Load();
  StoreBalance(2000.0f);
  RunHandler("Push22", "Shop/Push2");
  EXPECT_EQ(app_->store().GetInt("Push2", 0), 5) << "lowered: the handler does not look at the tier";
  // No frame has run since the first purchase, so its load is still pending and both handlers act
  // on the same screen. The balance goes 2000 - 1000 - 500 = 500.
  RunHandler("Botoru21", "Shop/Botoru1");
  EXPECT_EQ(app_->store().GetInt("Botoru2", 0), 1000);
  EXPECT_FLOAT_EQ(Stored(), 500.0f);
  app_->Frame(kDt);
  EXPECT_TRUE(Active("Shop/Botoru2"));
  EXPECT_TRUE(Active("Shop/Push3"));
  // NaN compares false with any price, so a check that only refuses when the balance is below the
  // price would let it buy. Push21 would write 2, so the 5 left in place shows that nothing was
  // bought.
  app_->store().SetFloat("NowShizuku2", std::numeric_limits<float>::quiet_NaN());
  RunHandler("Push21", "Shop/Push1");
  EXPECT_EQ(app_->store().GetInt("Push2", 0), 5);
  EXPECT_FALSE(app_->engine().load_pending());
}

}  // namespace
}  // namespace ame

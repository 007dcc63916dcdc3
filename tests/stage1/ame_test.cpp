// Stage one on the shipped "Ame" screen: set-up from the store and the reload flags,
// accumulation and the save period, the capacity, prompts, bonuses, play time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/btn.h"
#include "core/keys.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "stage1/stage_furniture.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::Tap;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;

class StageOneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
  }
  // Loads stage one and runs the frame that sets it up (its first tick runs there too).
  // The music is made to loop, so that no track ends (and reloads the screen) in the
  // middle of a test, whatever the tracks' lengths.
  void Load() {
    app_->engine().LoadScreen("Ame");
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Ame");
    testing::KeepMusicLooping(*app_);
  }
  Element* E(const std::string& path) {
    return testing::FindElement(*app_, path);
  }
  bool Active(const std::string& path) {
    return testing::IsShown(*app_, path);
  }
  std::string Text(const std::string& path) { return E(path)->label()->text(); }
  float Balance() { return app_->store().GetFloat("NowShizuku", -1.0f); }
  // Runs a handler as the control at `path` would, in the input step of one frame.
  void Press(const std::string& path) { Tap(*app_, path, kDt); }
  // Calls a handler directly on the Btn of `path` (a handler is a plain function of its Btn).
  void RunHandler(const std::string& handler, const std::string& path) {
    ASSERT_TRUE(app_->engine().RunHandler(handler, *E(path))) << handler;
  }
  int ActiveCount(const std::string& stem, int n) {
    int count = 0;
    for (int i = 1; i <= n; ++i) count += Active(stem + std::to_string(i)) ? 1 : 0;
    return count;
  }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
};

TEST_F(StageOneTest, AnEmptyStoreGivesTheFirstStartScreen) {
  Load();
  EXPECT_EQ(E("Gage/PointSlider")->slider()->max_value, 500.0f);
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500");
  EXPECT_TRUE(Active("Fade1"));
  EXPECT_EQ(ActiveCount("Music", 10), 1);
  EXPECT_EQ(Active("Ame1") + Active("Ame2"), 1);
  const int r1 = app_->state().Ame.R1, r2 = app_->state().Ame.R2;
  EXPECT_TRUE(r1 >= 1 && r1 <= 5) << r1;
  EXPECT_TRUE(r2 >= 1 && r2 <= 4) << r2;
  EXPECT_EQ(ActiveCount("Kyara", 4), r1 == 5 ? 0 : 1);
  EXPECT_EQ(ActiveCount("Haikei", 4), 1);
  EXPECT_EQ(Text("AllTime"), "プレイ時間\n0：00");
  EXPECT_EQ(app_->store().GetInt("BGMSelect", -1), -1) << "a random track is not stored";
  EXPECT_TRUE(app_->fixed_display()->keep_awake());
}

TEST_F(StageOneTest, DropsAccumulateAtOnePerSecondAndTwoAfterTheFirstRatePurchase) {
  Load();
  RunFor(*app_, 10.0);
  EXPECT_NEAR(Balance(), 10.0f, 1.1f);  // stored once per period, so up to one period behind
  app_->store().SetFloat("NowShizuku", 600.0f);
  app_->store().SetInt("Botoru", 10000);
  app_->store().Save();
  Load();
  RunHandler("ShizukuUp1", "Shop/ByoShizuku1");
  app_->Frame(kDt);  // the purchase reload
  EXPECT_EQ(app_->store().GetInt("ByoShizuku", 0), 1);
  EXPECT_EQ(app_->store().GetInt("PlusShizuku", 0), 1);
  EXPECT_FLOAT_EQ(Balance(), 100.0f);
  const float before = Balance();
  RunFor(*app_, 10.0);
  EXPECT_NEAR(Balance() - before, 20.0f, 2.1f);
}

TEST_F(StageOneTest, TheFirstTickSavesAtOnceAndThenOncePerPeriodNeverPerFrame) {
  Load();  // the set-up frame ran the first tick, whose period starts at 0: a save at once
  EXPECT_TRUE(app_->store().Has("NowShizuku"));
  const uint64_t start = app_->store().save_count();
  RunFor(*app_, 60.0);
  // 60 s / (0.994 s + up to one frame) saves of the balance, plus one play minute.
  const uint64_t saves = app_->store().save_count() - start;
  EXPECT_GE(saves, 58u);
  EXPECT_LE(saves, 62u);
  EXPECT_EQ(app_->store().GetInt("Zikan", 0), 1);
}

TEST_F(StageOneTest, AFrameLongerThanTheSavePeriodSavesOnce) {
  Load();
  const uint64_t start = app_->store().save_count();
  app_->Frame(2.5f);
  EXPECT_EQ(app_->store().save_count() - start, 1u);
  EXPECT_FLOAT_EQ(app_->state().Ame.PlusShizukuTime, 0.994f);
}

TEST_F(StageOneTest, TheBalanceStopsAtTheCapacityAfterTheSaveOfTheCrossingFrame) {
  app_->store().SetFloat("NowShizuku", 499.5f);
  app_->store().Save();
  Load();
  app_->state().Ame.PlusShizukuTime = 100.0f;  // no save until we say so
  for (int i = 0; i < 20; ++i) app_->Frame(kDt);
  app_->state().Ame.PlusShizukuTime = 0.05f;
  const float before = Balance() + 20 * kDt;  // the running balance before the crossing frame
  app_->Frame(0.2f);  // crosses 500 and saves in the same tick, before the limit
  EXPECT_NEAR(Balance(), before + 0.2f, 1e-3f);
  EXPECT_GT(Balance(), 500.0f);
  app_->state().Ame.PlusShizukuTime = 0.0f;
  app_->Frame(kDt);  // limited to 500 in the last frame, plus this frame's gain
  EXPECT_FLOAT_EQ(Balance(), 500.0f + kDt);
  EXPECT_EQ(Text("Gage/Point"), "500\n――\n500");
  RunFor(*app_, 3.0);
  EXPECT_FLOAT_EQ(Balance(), 500.0f + kDt);
}

TEST_F(StageOneTest, ACapacityOffTheLadderLeavesGaugeAndLabelButStillLimitsAndSaves) {
  app_->store().SetInt("Botoru", 700);
  app_->store().SetFloat("NowShizuku", 650.0f);
  app_->store().Save();
  Load();
  EXPECT_EQ(E("Gage/PointSlider")->slider()->max_value, 500.0f);  // as the screen file has it
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500");
  RunFor(*app_, 100.0);
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500");
  EXPECT_NEAR(Balance(), 700.0f, 0.02f);
}

TEST_F(StageOneTest, TheFairyComesAfter35AndTheVideoAfter52SecondsOfStageOneTimeOnly) {
  Load();
  RunFor(*app_, 20.0);
  app_->engine().LoadScreen("Story");
  app_->Frame(kDt);
  RunFor(*app_, 100.0);  // time elsewhere does not count
  Load();
  RunFor(*app_, 14.9);
  EXPECT_EQ(ActiveCount("YoseiOn", 6), 0);
  RunFor(*app_, 0.2);
  EXPECT_EQ(ActiveCount("YoseiOn", 6), 1);
  EXPECT_EQ(ActiveCount("DogaOn", 6), 0);
  RunFor(*app_, 16.8);
  EXPECT_EQ(ActiveCount("DogaOn", 6), 0);
  RunFor(*app_, 0.2);
  EXPECT_EQ(ActiveCount("DogaOn", 6), 1);
}

TEST_F(StageOneTest, APlacedPromptStaysAndAReloadPlacesItAgainAtOnce) {
  Load();
  RunFor(*app_, 36.0);
  ASSERT_EQ(ActiveCount("YoseiOn", 6), 1);
  std::string placed;
  for (int i = 1; i <= 6; ++i)
    if (Active("YoseiOn" + std::to_string(i))) placed = "YoseiOn" + std::to_string(i);
  RunFor(*app_, 30.0);
  EXPECT_TRUE(Active(placed)) << "the prompt stays where it is for the whole load";
  EXPECT_EQ(ActiveCount("YoseiOn", 6), 1);
  app_->state().Ame.ShopChangeF = true;  // any reload
  Load();
  EXPECT_EQ(ActiveCount("YoseiOn", 6), 1) << "placed in the first tick after the reload";
}

TEST_F(StageOneTest, AFairyThatOverfillsTheBottleIsShownThenLimited) {
  app_->store().SetFloat("NowShizuku", 480.0f);
  app_->store().Save();
  Load();
  RunFor(*app_, 36.0);
  app_->store().SetFloat("NowShizuku", 480.0f);  // the stored balance the tap adds to
  Element* fairy = nullptr;
  for (int i = 1; i <= 6 && !fairy; ++i)
    if (Active("YoseiOn" + std::to_string(i))) fairy = E("YoseiOn" + std::to_string(i));
  ASSERT_NE(fairy, nullptr);
  app_->state().Ame.PlusShizukuTime = 5.0f;  // keep the next save away from the reload frame
  app_->engine().Press(fairy);
  app_->Frame(kDt);
  EXPECT_FLOAT_EQ(Balance(), 530.0f);
  EXPECT_EQ(app_->state().Ame.Ytime, 52.0f);
  app_->Frame(kDt);  // the reload: popup and label from the store
  EXPECT_EQ(Text("Gage/Point"), "530\n――\n500");
  EXPECT_TRUE(Active("YoseI"));
  EXPECT_EQ(Text("YoseI/Yousei"), "+50P");
  EXPECT_FALSE(app_->state().Ame.YouseiF);
  app_->state().Ame.PlusShizukuTime = 0.0f;
  app_->Frame(kDt);  // limited in its first tick, then saved at the next period
  app_->Frame(kDt);
  EXPECT_NEAR(Balance(), 500.0f, 2 * kDt);
  RunFor(*app_, 3.1);
  EXPECT_FALSE(Active("YoseI")) << "the popup lives three seconds";
}

TEST_F(StageOneTest, AVideoQuestionPostponesTheNextPromptUntilAReload) {
  Load();
  RunFor(*app_, 53.0);
  Element* prompt = nullptr;
  for (int i = 1; i <= 6 && !prompt; ++i)
    if (Active("DogaOn" + std::to_string(i))) prompt = E("DogaOn" + std::to_string(i));
  ASSERT_NE(prompt, nullptr);
  app_->engine().Press(prompt);
  app_->Frame(kDt);
  EXPECT_EQ(app_->state().Ame.Dtime, 85.0f) << "set in the input step, after this frame's tick";
  EXPECT_TRUE(Active("DogaQuestion"));
  EXPECT_FALSE(prompt->ActiveInHierarchy());
  EXPECT_EQ(Text("DogaQuestion/Reward"), "100Pゲット");
  Press("DogaQuestion/DogaClose");
  RunFor(*app_, 5.0);
  app_->state().Ame.Dtime = 0.01f;  // as if the 85 seconds had passed on this load
  RunFor(*app_, 5.0);
  EXPECT_EQ(ActiveCount("DogaOn", 6), 0) << "no new prompt before the screen loads again";
  EXPECT_EQ(app_->state().Ame.Dtime, 0.0f);
  app_->state().Ame.ShopChangeF = true;
  Load();
  EXPECT_EQ(ActiveCount("DogaOn", 6), 1);
}

TEST_F(StageOneTest, EachVideoGrantPaysAgainAndRewardsOffTheTableGrantNothingButStillReload) {
  Load();
  const float stored = Balance();  // the first tick's save
  RunHandler("Doga", "DogaQuestion/DogaWatch");
  RunHandler("Doga", "DogaQuestion/DogaWatch");
  EXPECT_FLOAT_EQ(Balance(), stored + 200.0f);
  EXPECT_EQ(Text("DogaQuestion/Question"), "動画広告を視聴して、\nポイントをゲットしますか？");
  app_->Frame(kDt);
  EXPECT_EQ(Text("YoseI/Yousei"), "+100P");
  app_->store().SetInt("Yosei", 350);
  app_->store().Save();
  const float before = Balance();
  RunFor(*app_, 36.0);
  for (int i = 1; i <= 6; ++i)
    if (Active("YoseiOn" + std::to_string(i))) RunHandler("Yousei", "YoseiOn" + std::to_string(i));
  EXPECT_FLOAT_EQ(app_->store().GetFloat("NowShizuku", 0.0f), std::max(before, Balance()));
  app_->Frame(kDt);
  EXPECT_TRUE(Active("YoseI"));
  EXPECT_EQ(Text("YoseI/Yousei"), "+350P");
  EXPECT_EQ(app_->state().Ame.Ytime, 52.0f - kDt);
}

TEST_F(StageOneTest, ReloadFlagsAreHandledFirstToLastOnePerLoad) {
  Load();
  const int r1 = app_->state().Ame.R1, r2 = app_->state().Ame.R2;
  app_->state().Ame.SettingChangeF = true;
  app_->state().Ame.MusicStopF = true;
  app_->engine().LoadScreen("Ame");
  app_->Frame(kDt);
  EXPECT_EQ(E("Setting")->rect.pos, (Vec2{0, 0}));
  EXPECT_FALSE(Active("Gage"));
  EXPECT_FALSE(Active("Menu"));
  EXPECT_FALSE(Active("Fade1"));
  EXPECT_FALSE(app_->state().Ame.SettingChangeF);
  EXPECT_EQ(app_->state().Ame.R1, r1);
  EXPECT_EQ(app_->state().Ame.R2, r2);
  // The first tick saw the music-stop flag: a random track stored, stage one reloaded.
  const int track = app_->store().GetInt("BGMSelect", 0);
  EXPECT_TRUE(track >= 1 && track <= 10) << track;
  EXPECT_TRUE(app_->engine().load_pending());
  app_->Frame(kDt);
  EXPECT_FALSE(app_->state().Ame.MusicStopF);
  EXPECT_FALSE(Active("Fade1"));
  EXPECT_TRUE(Active("Music" + std::to_string(track)));
  EXPECT_EQ(app_->state().Ame.R1, r1);
  // A plain load draws both anew and fades in.
  bool changed = false;
  for (int i = 0; i < 20 && !changed; ++i) {
    Load();
    EXPECT_TRUE(Active("Fade1"));
    changed = app_->state().Ame.R1 != r1 || app_->state().Ame.R2 != r2;
  }
  EXPECT_TRUE(changed);
}

TEST_F(StageOneTest, AFirstLoadWithAFlagAlreadySetShowsNoCharacterAndNoBackground) {
  app_->state().Ame.MusicStopF = true;  // set by the music watcher on another screen
  Load();
  EXPECT_EQ(ActiveCount("Kyara", 4), 0);
  EXPECT_EQ(ActiveCount("Haikei", 4), 0);
}

TEST_F(StageOneTest, PlayTimeLabelTable) {
  const std::pair<int, const char*> cases[] = {{0, "0：00"},   {59, "0：59"},   {60, "1：00"},
                                               {125, "2：05"}, {610, "10：10"}, {100000, "1666：40"}};
  for (const auto& [minutes, shown] : cases) EXPECT_EQ(PlayTimeText(minutes), std::string("プレイ時間\n") + shown);
  app_->store().SetInt("Zikan", 125);
  Load();
  EXPECT_EQ(Text("AllTime"), "プレイ時間\n2：05");
}

TEST_F(StageOneTest, SixtySecondsOnStageOneAddAMinuteAndElsewhereNothing) {
  Load();
  RunFor(*app_, 30.0);
  app_->engine().LoadScreen("Story");
  app_->Frame(kDt);
  RunFor(*app_, 90.0);
  EXPECT_EQ(app_->store().GetInt("Zikan", 0), 0);
  Load();
  RunFor(*app_, 29.9);
  EXPECT_EQ(app_->store().GetInt("Zikan", 0), 0);
  RunFor(*app_, 0.1);
  EXPECT_EQ(app_->store().GetInt("Zikan", 0), 1) << "the minute goes on where it stood";
  EXPECT_EQ(Text("AllTime"), "プレイ時間\n0：01");
}

TEST_F(StageOneTest, TheClockShowsTheLocalShortTimeEveryFrame) {
  Load();
  app_->fixed_time_text()->Set("23:59");
  app_->Frame(kDt);
  EXPECT_EQ(Text("Zikoku"), "23:59");
}

// The shop panel for a set of stored tiers: which element of each line shows, and the labels.
struct ShopCase {
  const char* what;
  int botoru, yosei, doga, byo, plus;
  const char* shown[4];  // "" for none
  const char* labels[4];  // bottle, fairy, video, per second; "" = as the screen file has it
};

TEST_F(StageOneTest, TheShopShowsTheCurrentTierOfEachLine) {
  const ShopCase cases[] = {
      {"empty store", 500, 50, 100, 0, 0,
       {"Botoru1", "AmeNoYosei1", "DogaKokoku1", "ByoShizuku1"},
       {"ボトルの上限解放\n500雫 → 2500雫", "雨の妖精の雫上昇\n50雫 → 75雫", "動画広告の雫上昇\n100雫 → 150雫",
        "1秒のあたりの雫上昇\n1雫 → 2雫"}},
      {"all at the top", 99999, 1000, 5000, 4, 4,
       {"Botoru4", "AmeNoYosei14", "DogaKokoku14", "ByoShizuku5"},
       {"ボトルの上限解放\n現在：99999雫", "雨の妖精の雫上昇\n現在：1000雫", "動画広告の雫上昇\n現在：5000雫",
        "1秒のあたりの雫上昇\n現在：5雫"}},
      {"fairy between tiers", 2500, 350, 300, 1, 1,
       {"Botoru2", "", "DogaKokoku3", "ByoShizuku2"},
       {"ボトルの上限解放\n2500雫 → 10000雫", "", "動画広告の雫上昇\n300雫 → 500雫", "1秒のあたりの雫上昇\n2雫 → 3雫"}},
      {"per-second tier off the ladder", 500, 50, 100, 5, 3,
       {"Botoru1", "AmeNoYosei1", "DogaKokoku1", ""},
       {"ボトルの上限解放\n500雫 → 2500雫", "雨の妖精の雫上昇\n50雫 → 75雫", "動画広告の雫上昇\n100雫 → 150雫",
        "1秒のあたりの雫上昇\n4雫 → 5雫"}},
      {"element follows the tier, numbers the rate", 500, 50, 100, 2, 0,
       {"Botoru1", "AmeNoYosei1", "DogaKokoku1", "ByoShizuku3"},
       {"ボトルの上限解放\n500雫 → 2500雫", "雨の妖精の雫上昇\n50雫 → 75雫", "動画広告の雫上昇\n100雫 → 150雫",
        "1秒のあたりの雫上昇\n1雫 → 2雫"}},
  };
  const char* stems[4] = {"Botoru", "AmeNoYosei", "DogaKokoku", "ByoShizuku"};
  const int counts[4] = {4, 14, 14, 5};
  const char* label_paths[4] = {"Shop/BotoruText", "Shop/YoseiText", "Shop/DogaText", "Shop/ByoText"};
  for (const ShopCase& c : cases) {
    SCOPED_TRACE(c.what);
    app_->store().SetInt("Botoru", c.botoru);
    app_->store().SetInt("Yosei", c.yosei);
    app_->store().SetInt("Doga", c.doga);
    app_->store().SetInt("ByoShizuku", c.byo);
    app_->store().SetInt("PlusShizuku", c.plus);
    Load();
    for (int line = 0; line < 4; ++line) {
      for (int i = 1; i <= counts[line]; ++i) {
        const std::string name = stems[line] + std::to_string(i);
        EXPECT_EQ(Active("Shop/" + name), name == c.shown[line]) << name;
      }
      EXPECT_EQ(Text(label_paths[line]), c.labels[line]) << label_paths[line];
    }
  }
}

// Every purchase handler: its price, what it writes, with the balance exactly equal to
// the price and 0.1 short.
struct PurchaseCase {
  const char* handler;
  const char* control;  // the shop element that carries it
  float price;
  const char* key;
  int written;
};

TEST_F(StageOneTest, EveryPurchaseBuysAtExactlyItsPriceAndNotOneTenthShort) {
  std::vector<PurchaseCase> cases = {
      {"Botoru1", "Botoru1", 500, "Botoru", 2500},
      {"Botoru2", "Botoru2", 2500, "Botoru", 10000},
      {"Botoru3", "Botoru3", 10000, "Botoru", 99999},
      {"ShizukuUp1", "ByoShizuku1", 500, "ByoShizuku", 1},
      {"ShizukuUp2", "ByoShizuku2", 2500, "ByoShizuku", 2},
      {"ShizukuUp3", "ByoShizuku3", 10000, "ByoShizuku", 3},
      {"ShizukuUp4", "ByoShizuku4", 99999, "ByoShizuku", 4},
  };
  const int fairy_prices[] = {100, 200, 500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
  const int fairy_next[] = {75, 100, 150, 200, 250, 300, 400, 500, 600, 700, 800, 900, 1000};
  const int video_prices[] = {100, 500, 1000, 2000, 3000, 4000, 5000, 7500, 10000, 15000, 20000, 50000, 99999};
  const int video_next[] = {150, 300, 500, 750, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000};
  static std::vector<std::string> names;  // keep the texts alive for the table
  names.clear();
  names.reserve(52);
  for (int i = 0; i < 13; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "%02d", i + 1);
    names.push_back(std::string("BuyYousei") + n);
    names.push_back("AmeNoYosei" + std::to_string(i + 1));
    cases.push_back({names[names.size() - 2].c_str(), names.back().c_str(), static_cast<float>(fairy_prices[i]),
                     "Yosei", fairy_next[i]});
    names.push_back(std::string("BuyDoga") + n);
    names.push_back("DogaKokoku" + std::to_string(i + 1));
    cases.push_back({names[names.size() - 2].c_str(), names.back().c_str(), static_cast<float>(video_prices[i]),
                     "Doga", video_next[i]});
  }
  ASSERT_EQ(cases.size(), 33u);
  Load();
  for (const PurchaseCase& c : cases) {
    SCOPED_TRACE(c.handler);
    Element* control = E("Shop/" + std::string(c.control));
    ASSERT_TRUE(control->RunsOnPress(c.handler)) << "the shop element carries its purchase";
    // One tenth short: nothing written, no save, the notice replayed.
    app_->store().SetFloat("NowShizuku", c.price - 0.1f);
    app_->store().Save();
    const uint64_t saves = app_->store().save_count();
    Element* notice = E("Shop/NotEnough");
    notice->SetActive(false);
    RunHandler(c.handler, "Shop/" + std::string(c.control));
    EXPECT_TRUE(notice->active_self());
    EXPECT_FALSE(app_->store().Has(c.key) && app_->store().GetInt(c.key, 0) == c.written && c.written != 0 &&
                 std::string(c.key) != "Botoru")
        << "nothing bought";
    EXPECT_EQ(app_->store().save_count(), saves);
    EXPECT_FALSE(app_->engine().load_pending());
    EXPECT_FALSE(app_->state().Ame.ShopChangeF);
    // Exactly the price: bought, balance 0, flag set, saved, reloaded with the shop open.
    app_->store().SetFloat("NowShizuku", c.price);
    const int plus_before = app_->store().GetInt("PlusShizuku", 0);
    RunHandler(c.handler, "Shop/" + std::string(c.control));
    EXPECT_EQ(app_->store().GetInt(c.key, -1), c.written);
    EXPECT_FLOAT_EQ(Balance(), 0.0f);
    if (std::string(c.key) == "ByoShizuku") {
      EXPECT_EQ(app_->store().GetInt("PlusShizuku", 0), plus_before + 1);
    }
    EXPECT_GT(app_->store().save_count(), saves);
    EXPECT_TRUE(app_->state().Ame.ShopChangeF);
    app_->state().Ame.PlusShizukuTime = 5.0f;
    app_->Frame(kDt);
    EXPECT_FALSE(app_->state().Ame.ShopChangeF);
    EXPECT_TRUE(Active("NyusyuOn"));
    EXPECT_EQ(E("Shop")->rect.pos, (Vec2{0, 0}));
    app_->store().DeleteAll();
    Load();
  }
}

TEST_F(StageOneTest, PurchasesOutOfOrderWriteTheirOwnValueAndABrokenBalanceNeverBuys) {
  app_->store().SetInt("Botoru", 10000);
  app_->store().SetFloat("NowShizuku", 600.0f);
  Load();
  RunHandler("Botoru1", "Shop/Botoru1");
  EXPECT_EQ(app_->store().GetInt("Botoru", 0), 2500) << "lowered: the handler does not look at the tier";
  RunHandler("ShizukuUp2", "Shop/ByoShizuku2");
  app_->store().SetFloat("NowShizuku", 5000.0f);
  RunHandler("ShizukuUp2", "Shop/ByoShizuku2");
  EXPECT_EQ(app_->store().GetInt("ByoShizuku", 0), 2);
  EXPECT_EQ(app_->store().GetInt("PlusShizuku", 0), 1) << "the first was short of drops";
  app_->store().SetFloat("NowShizuku", std::numeric_limits<float>::quiet_NaN());
  app_->store().SetInt("PlusShizuku", 0);
  RunHandler("BuyDoga01", "Shop/DogaKokoku1");
  EXPECT_FALSE(app_->store().Has("Doga"));
  app_->Frame(kDt);
  EXPECT_NE(Text("Gage/Point"), "");  // the label of a broken balance still draws
}

TEST_F(StageOneTest, APurchaseAndAFairyInAFrameWhoseSavePeriodFallsDueChargeAndPayOnce) {
  // Frames longer than the save period make every frame's tick save. The handlers run
  // after the ticks and their reload comes before any further tick of the old screen,
  // so the old running balance never overwrites what they stored.
  app_->store().SetFloat("NowShizuku", 1000.0f);
  app_->store().SetInt("Botoru", 2500);
  app_->store().Save();
  app_->engine().LoadScreen("Ame");
  app_->Frame(0.001f);
  const float dt = 1.5f;
  app_->Frame(dt);  // running balance 1001.5, saved
  const float before = Balance();
  app_->engine().Press(E("Shop/Botoru2"));  // 2500: too few, nothing bought
  app_->engine().Press(E("Shop/DogaKokoku1"));  // 100 drops
  app_->Frame(dt);  // tick saves before+1.5, then the purchase pays from it
  EXPECT_FLOAT_EQ(Balance(), before + dt - 100.0f);
  EXPECT_EQ(app_->store().GetInt("Doga", 0), 150);
  app_->Frame(dt);  // the reload first, then the new screen's tick from the stored balance
  EXPECT_FLOAT_EQ(Balance(), before + 2 * dt - 100.0f);
  app_->state().Ame.Ytime = 0.0f;
  app_->state().Ame.ShopChangeF = true;
  app_->engine().LoadScreen("Ame");
  app_->Frame(dt);
  Element* fairy = nullptr;
  for (int i = 1; i <= 6 && !fairy; ++i)
    if (Active("YoseiOn" + std::to_string(i))) fairy = E("YoseiOn" + std::to_string(i));
  ASSERT_NE(fairy, nullptr);
  const float at_tap = Balance();
  app_->engine().Press(fairy);
  app_->Frame(dt);
  EXPECT_FLOAT_EQ(Balance(), at_tap + dt + 50.0f);
  app_->Frame(dt);
  EXPECT_FLOAT_EQ(Balance(), at_tap + 2 * dt + 50.0f);
}

}  // namespace
}  // namespace ame

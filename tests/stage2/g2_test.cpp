// Stage two on the shipped "G2": the set-up after the reset and after the grant, the tap,
// the save period and the capacity, the purchase reload, play time and clock, the music,
// and where the controls lie.
#include <gtest/gtest.h>

#include "core/btn.h"
#include "core/keys.h"
#include "ranking/ranking_game_support.h"
#include "stage2/stage_two_fixture.h"

namespace ame {
namespace {

using testing::kDt;
using testing::RunFor;
using testing::Tap;

class StageTwoTest : public testing::StageTwoFixture {
 protected:
  void LoadStageOne() {
    app_->engine().LoadScreen("Ame");
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Ame");
  }
};

TEST_F(StageTwoTest, TheResetLeadsToAnEmptyBottleThatFillsAtOneDropASecond) {
  LoadStageOne();
  app_->store().SetFloat("NowShizuku2", 321.0f);  // earlier progress, all of it deleted
  app_->store().SetInt("Botoru2", 10000);
  app_->store().SetInt("Push2", 5);
  app_->store().Save();
  app_->state().StorySelect.FadeF = true;
  Tap(*app_, "SettingOpen");
  Tap(*app_, "Setting/ResetOpen");
  Tap(*app_, "Setting/ResetConfirm/ResetYes");
  app_->Frame(kDt);  // the set-up of "G2" and its first tick
  ASSERT_EQ(app_->engine().screen_name(), "G2");
  KeepMusicLooping();
  EXPECT_EQ(E("Gage/PointSlider")->slider()->max_value, 500.0f);
  EXPECT_NEAR(E("Gage/PointSlider")->slider()->value, 0.0f, 2 * kDt);
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500");
  EXPECT_TRUE(Active("Fade1"));
  EXPECT_EQ(app_->state().G2.Cup, 500);
  EXPECT_EQ(app_->state().G2.TimePlusShizuku, 1);
  EXPECT_NEAR(Stored(), kDt, 1e-5f) << "the first tick of the process saves at once";
  EXPECT_FALSE(app_->state().StorySelect.FadeF);
  EXPECT_TRUE(app_->fixed_display()->keep_awake());
  EXPECT_EQ(ActiveCount("Music", 10), 1);
  EXPECT_EQ(Active("Ame1") + Active("Ame2"), 1);
  const int r1 = app_->state().G2.R1, r2 = app_->state().G2.R2;
  EXPECT_TRUE(r1 >= 1 && r1 <= 5) << r1;
  EXPECT_TRUE(r2 >= 1 && r2 <= 4) << r2;
  EXPECT_EQ(ActiveCount("Kyara", 4), r1 == 5 ? 0 : 1);
  EXPECT_EQ(ActiveCount("Haikei", 4), 1);
  EXPECT_EQ(Text("AllTime"), "プレイ時間\n0：00");
  EXPECT_TRUE(Active("Shop/Botoru1"));
  EXPECT_TRUE(Active("Shop/Push1"));
  RunFor(*app_, 10.0);
  // One drop a second and no base drop on top (that would make 20).
  EXPECT_NEAR(Stored(), 10.0f, 1.1f);
}

TEST_F(StageTwoTest, TheGrantIsShownAndSavedUnlimitedOnceThenTheBottleHoldsItsCapacity) {
  LoadStageOne();
  RunHandler("Point", "Setting/PointButton");
  app_->Frame(kDt);
  ASSERT_EQ(app_->engine().screen_name(), "G2");
  KeepMusicLooping();
  EXPECT_EQ(Text("Gage/Point"), "100000000\n――\n500");
  // The save of the first tick comes before the limit: it stores the whole grant.
  EXPECT_EQ(Stored(), 100000000.0f);
  EXPECT_EQ(Running(), 500.0f);
  RunFor(*app_, 1.0);
  EXPECT_NEAR(Stored(), 500.0f, 2 * kDt) << "the first save after the limit";
  EXPECT_EQ(Text("Gage/Point"), "500\n――\n500");
  EXPECT_NEAR(E("Gage/PointSlider")->slider()->value, 500.0f, 2 * kDt);
}

// Taps made in one frame, for a stored tap value and balance: the label right after the
// frame, and the running balance after the next tick.
struct TapCase {
  const char* what;
  int push2;  // 0: absent
  float stored;
  int taps;
  const char* label;
  float next_tick;
};

TEST_F(StageTwoTest, TapsAddTheDropsPerTapAndRedrawTheLabelAtOnceWithoutTouchingTheStore) {
  const TapCase cases[] = {
      {"empty store: a tap adds 1", 0, 0.0f, 1, "1\n――\n500", 1.0f + 3 * kDt},
      {"five taps in one frame each count", 2, 100.0f, 5, "110\n――\n500", 110.0f + 3 * kDt},
      {"a tap on a full bottle shows more than it holds", 10, 500.0f, 1, "510\n――\n500", 500.0f},
      {"a hundred taps a frame", 1, 0.0f, 100, "100\n――\n500", 100.0f + 3 * kDt},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.what);
    app_->store().DeleteAll();
    if (c.push2 != 0) app_->store().SetInt("Push2", c.push2);
    StoreBalance(c.stored);
    Load();
    SaveIn(100.0f);
    const float stored = Stored();
    const uint64_t saves = app_->store().save_count();
    TapArea(c.taps);
    EXPECT_EQ(Text("Gage/Point"), c.label);
    EXPECT_EQ(Stored(), stored) << "a tap writes nothing";
    EXPECT_EQ(app_->store().save_count(), saves) << "a tap saves nothing";
    app_->Frame(kDt);
    EXPECT_NEAR(Running(), c.next_tick, 1e-3f);
  }
}

TEST_F(StageTwoTest, AnOverfullBottleShowsItsCapacityAgainFromTheNextSavePeriod) {
  app_->store().SetInt("Push2", 10);
  StoreBalance(500.0f);
  Load();
  SaveIn(100.0f);
  TapArea();
  EXPECT_EQ(Text("Gage/Point"), "510\n――\n500");
  app_->Frame(kDt);
  EXPECT_EQ(Running(), 500.0f) << "the next tick limits it";
  EXPECT_EQ(Text("Gage/Point"), "510\n――\n500") << "the tick redraws only with a save";
  SaveIn(0.0f);
  app_->Frame(kDt);
  EXPECT_EQ(Text("Gage/Point"), "500\n――\n500");
  EXPECT_FLOAT_EQ(Stored(), 500.0f + kDt);
}

TEST_F(StageTwoTest, ACapacityOffTheLadderLeavesGaugeAndLabelButTapsStillCountUpToIt) {
  app_->store().SetInt("Botoru2", 2500);
  app_->store().SetInt("Push2", 5);
  StoreBalance(2490.0f);
  Load();
  EXPECT_EQ(E("Gage/PointSlider")->slider()->max_value, 500.0f);  // as the screen file has it
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500");
  SaveIn(100.0f);
  TapArea(3);
  EXPECT_NEAR(Running(), 2505.0f + 2 * kDt, 1e-3f);
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500") << "the tap leaves the label alone";
  RunFor(*app_, 0.5);
  EXPECT_EQ(Running(), 2500.0f);
  SaveIn(0.0f);
  RunFor(*app_, 3.0);
  EXPECT_EQ(Text("Gage/Point"), "0\n――\n500");
  EXPECT_NEAR(Stored(), 2500.0f, 2 * kDt);
}

TEST_F(StageTwoTest, ATapJustBeforeAPurchaseIsLostUnlessASavePeriodPassedInBetween) {
  // Three taps and the purchase in one frame: the purchase pays from the stored 300 and
  // the reload reads the store again, so the taps are gone.
  Load();
  SaveIn(100.0f);
  StoreBalance(300.0f);
  for (int i = 0; i < 3; ++i) app_->engine().Press(E("TapArea"));
  app_->engine().Press(E("Shop/Push1"));
  app_->Frame(kDt);
  EXPECT_EQ(app_->store().GetInt("Push2", 0), 2);
  EXPECT_FLOAT_EQ(Stored(), 50.0f);
  app_->Frame(kDt);
  EXPECT_NEAR(Running(), 50.0f + kDt, 1e-4f);
  EXPECT_EQ(Text("Gage/Point"), "50\n――\n500");
  // The same taps with a save period between them and the purchase are kept.
  app_->store().DeleteAll();
  StoreBalance(300.0f);
  Load();
  SaveIn(100.0f);
  TapArea(3);
  SaveIn(0.0f);
  app_->Frame(kDt);
  app_->engine().Press(E("Shop/Push1"));
  app_->Frame(kDt);
  app_->Frame(kDt);
  EXPECT_NEAR(Running(), 53.0f + 4 * kDt, 1e-3f);
}

TEST_F(StageTwoTest, APurchaseInAFrameWhoseSavePeriodFallsDueChargesOnceAndIsNotOverwritten) {
  // Frames longer than the save period make every tick save. The purchase runs after the
  // tick and its reload comes before any further tick of the screen being left.
  StoreBalance(1000.0f);
  app_->store().SetInt("Botoru2", 1000);
  app_->store().Save();
  app_->engine().LoadScreen("G2");
  app_->Frame(0.001f);
  const float dt = 1.5f;
  app_->Frame(dt);
  EXPECT_FLOAT_EQ(Stored(), 1000.0f + dt) << "saved before the limit";
  app_->engine().Press(E("TapArea"));
  app_->engine().Press(E("Shop/Push1"));  // 250
  app_->Frame(dt);  // the tick saves 1000 + 1.5, then the tap, then the purchase pays from it
  EXPECT_FLOAT_EQ(Stored(), 1000.0f + dt - 250.0f);
  app_->Frame(dt);  // the reload first, then the new screen's tick from the stored balance
  EXPECT_FLOAT_EQ(Stored(), 1000.0f + 2 * dt - 250.0f);
}

TEST_F(StageTwoTest, APurchaseReloadKeepsThePicturesAndOpensTheShopAndAPlainLoadDrawsThemAnew) {
  Load();
  const int r1 = app_->state().G2.R1, r2 = app_->state().G2.R2;
  StoreBalance(500.0f);
  RunHandler("Botoru21", "Shop/Botoru1");
  app_->Frame(kDt);
  EXPECT_FALSE(app_->state().G2.ShopChangeF);
  EXPECT_TRUE(Active("NyusyuOn"));
  EXPECT_EQ(E("Shop")->rect.pos, (Vec2{0, 0}));
  EXPECT_FALSE(Active("Gage"));
  EXPECT_FALSE(Active("Menu"));
  EXPECT_FALSE(Active("Fade1"));
  EXPECT_EQ(app_->state().G2.R1, r1);
  EXPECT_EQ(app_->state().G2.R2, r2);
  EXPECT_EQ(ActiveCount("Kyara", 4), r1 == 5 ? 0 : 1);
  EXPECT_EQ(E("Gage/PointSlider")->slider()->max_value, 1000.0f);
  // Closing the shop brings the gauge and the menu back.
  Tap(*app_, "Shop/ShopClose");
  EXPECT_EQ(E("Shop")->rect.pos, (Vec2{0, 900}));
  EXPECT_TRUE(Active("Gage"));
  EXPECT_TRUE(Active("Menu"));
  bool changed = false;
  for (int i = 0; i < 20 && !changed; ++i) {
    Load();
    EXPECT_TRUE(Active("Fade1"));
    EXPECT_FALSE(Active("NyusyuOn"));
    changed = app_->state().G2.R1 != r1 || app_->state().G2.R2 != r2;
  }
  EXPECT_TRUE(changed);
}

TEST_F(StageTwoTest, TheFirstTickSavesAtOnceThenOncePerPeriodAndALongFrameSavesOnce) {
  Load();
  EXPECT_EQ(app_->store().save_count(), 1u);
  const uint64_t start = app_->store().save_count();
  RunFor(*app_, 30.0);
  const uint64_t saves = app_->store().save_count() - start;
  EXPECT_GE(saves, 29u);
  EXPECT_LE(saves, 31u);
  const uint64_t before = app_->store().save_count();
  app_->Frame(2.5f);
  EXPECT_EQ(app_->store().save_count() - before, 1u);
  EXPECT_FLOAT_EQ(app_->state().G2.PlusShizukuTime, 0.994f);
}

TEST_F(StageTwoTest, TheRateIsTheStoredPerSecondValueAlone) {
  app_->store().SetInt("PlusShizuku2", 4);
  app_->store().SetInt("Botoru2", 1000);
  Load();
  const float start = Stored();
  RunFor(*app_, 10.0);
  EXPECT_NEAR(Stored() - start, 40.0f, 4.1f);
}

TEST_F(StageTwoTest, ThePopupGoesAfterThreeSecondsAndTheClockFollowsTheLocalTime) {
  app_->store().SetInt("Zikan", 125);
  Load();
  EXPECT_TRUE(Active("YoseI"));
  EXPECT_EQ(Text("AllTime"), "プレイ時間\n2：05");
  RunFor(*app_, 2.9);
  EXPECT_TRUE(Active("YoseI"));
  RunFor(*app_, 0.15);
  EXPECT_FALSE(Active("YoseI"));
  app_->fixed_time_text()->Set("23:59");
  app_->Frame(kDt);
  EXPECT_EQ(Text("Zikoku"), "23:59");
}

TEST_F(StageTwoTest, EachTapSplashesAndSoundsAndTheSplashFadesAway) {
  Load();
  Element* splash = E("Splash");
  AudioSource* sound = E("TapArea/TapSound")->GetComponent<AudioSource>();
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(splash->active_self());
  EXPECT_FALSE(sound->IsPlaying()) << "the tap sound waits for a tap";
  TapArea();
  EXPECT_TRUE(splash->active_self());
  EXPECT_TRUE(sound->IsPlaying());
  RunFor(*app_, 0.2);
  const float half = splash->image()->color.a;
  EXPECT_LT(half, 1.0f);
  TapArea();  // a tap during a splash starts it over
  EXPECT_GT(splash->image()->color.a, half);
  RunFor(*app_, 0.5);
  EXPECT_FALSE(splash->active_self());
}

TEST_F(StageTwoTest, ATrackThatEndsOnStageTwoIsNotReplacedThere) {
  Load(/*keep_music_looping=*/false);
  AudioSource* music = app_->engine().Find("音楽")->GetComponentInChildren<AudioSource>();
  ASSERT_NE(music, nullptr);
  music->Stop();  // as at the end of the track
  const uint64_t loads = app_->engine().loads();
  RunFor(*app_, 3.0);
  EXPECT_EQ(app_->engine().loads(), loads);
  EXPECT_EQ(app_->engine().screen_name(), "G2");
  EXPECT_FALSE(app_->store().Has("BGMSelect"));
  EXPECT_TRUE(app_->state().Ame.MusicStopF) << "left for stage one to deal with";
}

// Every control that shows lies between the banners, and a tap on a control's middle
// reaches that control; a tap on the shop's picture reaches neither the menu nor the tap area.
TEST_F(StageTwoTest, ControlsLieBetweenTheBannersAndTapsLandOnThem) {
  Load();
  RunFor(*app_, 3.5);
  auto check_bands = [&](const char* when) {
    app_->engine().screen_root()->Walk([&](Element& e) {
      const bool drawn = e.label() != nullptr || e.IsControl() || e.slider() != nullptr;
      if (!drawn || !e.ActiveInHierarchy() || !app_->engine().OnScreen(e)) return;
      const Box b = app_->engine().WorldBox(e);
      EXPECT_GE(b.y, 150.0f) << when << ": " << e.Path();
      EXPECT_LE(b.y + b.h, 1770.0f) << when << ": " << e.Path();
    });
  };
  auto centre = [&](const std::string& path) {
    const Box b = app_->engine().WorldBox(*E(path));
    return Vec2{b.x + b.w / 2, b.y + b.h / 2};
  };
  check_bands("stage");
  EXPECT_EQ(app_->engine().ControlAt(centre("Menu/ShopOpen")), E("Menu/ShopOpen"));
  EXPECT_EQ(app_->engine().ControlAt(centre("Menu/HomeButton")), E("Menu/HomeButton"));
  EXPECT_EQ(app_->engine().ControlAt({540, 1100}), E("TapArea"));
  EXPECT_EQ(app_->engine().ControlAt({540, 400}), E("TapArea")) << "the gauge takes no taps";
  app_->engine().PressAt(centre("Menu/ShopOpen"));
  app_->Frame(kDt);
  EXPECT_EQ(E("Shop")->rect.pos, (Vec2{0, 0}));
  check_bands("shop open");
  EXPECT_EQ(app_->engine().ControlAt(centre("Shop/Botoru1")), E("Shop/Botoru1"));
  EXPECT_EQ(app_->engine().ControlAt(centre("Shop/Push1")), E("Shop/Push1"));
  EXPECT_EQ(app_->engine().ControlAt(centre("Shop/ShopClose")), E("Shop/ShopClose"));
  const Vec2 over_home = centre("Menu/HomeButton");
  EXPECT_EQ(app_->engine().ControlAt(over_home), nullptr);
  EXPECT_EQ(app_->engine().PressTargetAt(over_home), E("Shop/Back")) << "the panel's picture takes the tap";
  const float running = Running();
  app_->engine().PressAt(over_home);
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "G2");
  EXPECT_NEAR(Running(), running + kDt, 1e-4f) << "no drops from a tap on the panel";
  Tap(*app_, "Shop/ShopClose");
  Tap(*app_, "Menu/HomeButton");
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
}

// A ranking endpoint that nothing listens on: a send would end in a logged error.
class StageTwoRankingTest : public testing::StageTwoFixture {
 protected:
  testing::TestAppOptions Options() override {
    testing::TestAppOptions options;
    options.config.ranking_endpoint = "http://127.0.0.1:9";
    return options;
  }
};

TEST_F(StageTwoRankingTest, SixtySecondsOnStageTwoAddAMinuteAndSendNothing) {
  app_->engine().LoadScreen("Ame");
  app_->Frame(kDt);
  RunFor(*app_, 30.0);  // half a stage-one minute, which stage two leaves alone
  const float stage_one_minute = app_->state().Ame.T60;
  Load();
  RunFor(*app_, 59.9);
  EXPECT_EQ(app_->store().GetInt("Zikan", 0), 0);
  RunFor(*app_, 0.2);
  EXPECT_EQ(app_->store().GetInt("Zikan", 0), 1);
  EXPECT_EQ(Text("AllTime"), "プレイ時間\n0：01");
  EXPECT_EQ(app_->state().Ame.T60, stage_one_minute);
  ASSERT_TRUE(testing::PumpUntilAnswered(*app_));
  EXPECT_EQ(testing::CountLog(*app_, "ranking send"), 0);
  // The same look would have seen a send.
  Btn::Save(app_->game());
  ASSERT_TRUE(testing::PumpUntilAnswered(*app_));
  EXPECT_EQ(testing::CountLog(*app_, "ranking send error"), 1);
}

}  // namespace
}  // namespace ame

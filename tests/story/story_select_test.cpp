// The episode list on the shipped "Story" screen: the slots of each page for each number
// of unlocked episodes, unlocking in order for the exact price, the balance label, paging,
// the way back to stage one and the move to the novel screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/btn.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::Tap;
using testing::TempDir;

// Step of one 60 Hz frame. The countdown tests also subtract multiples of it from their run times,
// to allow for frames already spent.
constexpr float kDt = 1.0f / 60.0f;

// Pads the number to two digits, as the slot names need: Slot("Lock", 2) gives "Lock02". The
// result must fit the 16-byte buffer with its terminator, otherwise snprintf cuts it short;
// "Story15" takes eight bytes.
std::string Slot(const char* stem, int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%02d", stem, n);
  return buffer;
}

class StorySelectTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use app_ without checking it
  // again.
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
  }
  // Call this before Open when the set-up should see the values. It saves as well, so a test that
  // counts saves must read save_count() afterwards.
  void SetStore(int unlocked, float balance) {
    app_->store().SetInt("Story", unlocked);
    app_->store().SetFloat("NowShizuku", balance);
    app_->store().Save();
  }
  // Opens the list as the stage-one tick does, and runs the frame of its set-up.
  void Open() {
    app_->engine().LoadScreen("Story");
    // The screen name is checked only after this frame has run. A failed ASSERT leaves just this
    // helper, not the test that called it.
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), "Story");
  }
  // Stage one first, long enough for its players to be up (rain 0.8, music 1), so that
  // they survive into the list; the rain is not discarded as the stage-one move would.
  void OpenFromStageOne() {
    app_->engine().LoadScreen("Ame");
    app_->Frame(kDt);
    RunFor(*app_, 2.5);
    ASSERT_NE(app_->engine().Find("音楽"), nullptr);
    Open();
  }
  Element* E(const std::string& path) {
    return testing::FindElement(*app_, path);
  }
  bool Active(const std::string& path) {
    return testing::IsShown(*app_, path);
  }
  // Runs the handler by name instead of pressing the element, so it also reaches slots that are
  // hidden at the time. The path must name an existing element, because the result of E is
  // dereferenced.
  void RunHandler(const std::string& handler, const std::string& path) {
    ASSERT_TRUE(app_->engine().RunHandler(handler, *E(path))) << handler;
  }
  // The default of -1 keeps a missing key from passing as a stored zero; the tests store no
  // negative values.
  float Balance() { return app_->store().GetFloat("NowShizuku", -1.0f); }
  int Unlocked() { return app_->store().GetInt("Story", -1); }
  // Goes through all 15 numbers rather than the five of the current page, so a slot left showing
  // from another page makes the comparison fail.
  std::vector<int> ShownSlots(const char* stem) {
    std::vector<int> shown;
    for (int n = 1; n <= 15; ++n)
      if (Active(Slot(stem, n))) shown.push_back(n);
    return shown;
  }

  // Declared before app_ because members are destroyed in reverse order: the app is torn down
  // while its folder still exists.
  TempDir dir_;
  std::unique_ptr<GameApp> app_;
};

// One page of the list for one count of unlocked episodes. Both vectors hold slot numbers in
// ascending order, the order in which ShownSlots collects them.
struct PageCase {
  int unlocked;
  int page;
  std::vector<int> locks;
  std::vector<int> episodes;
  bool next_page;
};
// gtest finds this by argument-dependent lookup and prints its text for the parameter in place of
// the raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.unlocked << " unlocked, page " << c.page; }

class StorySelectPageTest : public StorySelectTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(StorySelectPageTest, ShowsTheLocksAndEpisodesOfItsPageOnly) {
  const PageCase& c = GetParam();
  SetStore(c.unlocked, 0.0f);
  // The page must be in the state before Open, since the set-up frame decides from it which slots
  // to show.
  app_->state().StorySelect.Page = c.page;
  Open();
  EXPECT_EQ(ShownSlots("Lock"), c.locks);
  EXPECT_EQ(ShownSlots("Story"), c.episodes);
  EXPECT_EQ(Active("NextPage"), c.next_page);
  EXPECT_TRUE(Active("Backpade"));
}

// Page p covers slots 5p-4 to 5p, and the unlocked count splits them: with 7 unlocked, page 2
// shows episodes 6 and 7 and locks 8 to 10. Slots 11 to 15 stay locked even at 10 unlocked, and
// page 4, past the last one, shows no slots at all.
INSTANTIATE_TEST_SUITE_P(
    Pages, StorySelectPageTest,
    ::testing::Values(PageCase{0, 1, {1, 2, 3, 4, 5}, {}, true}, PageCase{0, 2, {6, 7, 8, 9, 10}, {}, true},
                      PageCase{0, 3, {11, 12, 13, 14, 15}, {}, false}, PageCase{3, 1, {4, 5}, {1, 2, 3}, true},
                      PageCase{3, 2, {6, 7, 8, 9, 10}, {}, true}, PageCase{3, 3, {11, 12, 13, 14, 15}, {}, false},
                      PageCase{10, 1, {}, {1, 2, 3, 4, 5}, true}, PageCase{10, 2, {}, {6, 7, 8, 9, 10}, true},
                      PageCase{10, 3, {11, 12, 13, 14, 15}, {}, false}, PageCase{7, 2, {8, 9, 10}, {6, 7}, true},
                      PageCase{10, 4, {}, {}, false}),
    [](const auto& param_info) {
      // Test names must be unique and made of letters and digits, so two cases may not share both
      // count and page. The result looks like Unlocked7Page2.
      return "Unlocked" + std::to_string(param_info.param.unlocked) + "Page" + std::to_string(param_info.param.page);
    });

struct UnlockCase {
  const char* name;
  int episode;
  int unlocked_before;
  float balance_before;
  bool unlocks;
  // Read only when unlocks is true; a refusal is compared with balance_before, so the refused
  // cases leave 0 here.
  float balance_after;
};
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class StorySelectUnlockTest : public StorySelectTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(StorySelectUnlockTest, UnlocksInOrderForThePriceOrChangesNothing) {
  const UnlockCase& c = GetParam();
  SetStore(c.unlocked_before, c.balance_before);
  // Turns to the page that holds the slot. Integer division keeps 5 on page 1 (4 / 5 + 1) and puts
  // 8 on page 2 (7 / 5 + 1).
  app_->state().StorySelect.Page = (c.episode - 1) / 5 + 1;
  Open();
  // Taken after Open, so that saves made by SetStore or during the set-up do not count as the
  // handler's.
  const uint64_t saves = app_->store().save_count();
  const std::string lock = Slot("Lock", c.episode), story = Slot("Story", c.episode);
  // A refused lock is not always visible: with 3 unlocked, lock 3 is already hidden and has to
  // stay hidden. The refusal branch therefore compares with this value instead of expecting true.
  const bool lock_shown = Active(lock);
  RunHandler(lock, lock);
  if (c.unlocks) {
    EXPECT_EQ(Unlocked(), c.episode);
    EXPECT_FLOAT_EQ(Balance(), c.balance_after);
    EXPECT_GT(app_->store().save_count(), saves) << "saved in the same step";
    EXPECT_FALSE(Active(lock));
    EXPECT_TRUE(Active(story));
    EXPECT_TRUE(Active("Unlocked"));
    EXPECT_FALSE(Active("NotYet"));
    EXPECT_TRUE(app_->state().StorySelect.FadeF);
    EXPECT_EQ(app_->engine().load_pending(), false) << "the slot changes without a reload";
  } else {
    EXPECT_EQ(Unlocked(), c.unlocked_before);
    EXPECT_FLOAT_EQ(Balance(), c.balance_before);
    EXPECT_EQ(app_->store().save_count(), saves);
    EXPECT_EQ(Active(lock), lock_shown);
    EXPECT_TRUE(Active("NotYet"));
    EXPECT_FALSE(Active("Unlocked"));
    EXPECT_FALSE(app_->state().StorySelect.FadeF);
  }
}

// A balance equal to the price is enough, and only the price is taken: 5000.5 less 5000 leaves
// 0.5. The two refusals of the third lock hold 5000, well above its price of 1000, so they can
// only come from the unlocked count, which must be exactly one below the episode.
INSTANTIATE_TEST_SUITE_P(Locks, StorySelectUnlockTest,
                         ::testing::Values(UnlockCase{"FirstForExactly100", 1, 0, 100.0f, true, 0.0f},
                                           UnlockCase{"FirstJustShort", 1, 0, 99.99f, false, 0.0f},
                                           // The first handler tests no count: it sets 1 whatever was unlocked.
                                           UnlockCase{"FirstAlwaysSetsOne", 1, 5, 150.0f, true, 50.0f},
                                           UnlockCase{"SecondForExactly500LeavesZero", 2, 1, 500.0f, true, 0.0f},
                                           UnlockCase{"SecondJustShort", 2, 1, 499.99f, false, 0.0f},
                                           UnlockCase{"ThirdBeforeTheSecondIsRefused", 3, 1, 5000.0f, false, 0.0f},
                                           UnlockCase{"ThirdAgainIsRefused", 3, 3, 5000.0f, false, 0.0f},
                                           UnlockCase{"FifthKeepsTheRest", 5, 4, 5000.5f, true, 0.5f},
                                           UnlockCase{"EighthFor50000", 8, 7, 50000.0f, true, 0.0f},
                                           UnlockCase{"TenthNotFor99998Point9", 10, 9, 99998.9f, false, 0.0f},
                                           UnlockCase{"TenthFor99999", 10, 9, 99999.0f, true, 0.0f},
                                           UnlockCase{"TenthFrom100000", 10, 9, 100000.0f, true, 1.0f}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The second refusal comes one second after the first. At two seconds the notice still shows
// because it was restarted; at three, two seconds after the last refusal, it is gone. Without the
// restart the check at two seconds would fail.
TEST_F(StorySelectTest, EveryRefusalReplaysTheNotice) {
  SetStore(1, 10.0f);
  Open();
  RunHandler("Lock02", "Lock02");
  ASSERT_TRUE(Active("NotYet"));
  RunFor(*app_, 1.0);
  RunHandler("Lock02", "Lock02");
  RunFor(*app_, 1.0);
  EXPECT_TRUE(Active("NotYet")) << "the second refusal started the notice again";
  RunFor(*app_, 1.0);
  EXPECT_FALSE(Active("NotYet"));
}

TEST_F(StorySelectTest, AnUnlockedSlotCanBeChosenAtOnceWithoutAReload) {
  SetStore(0, 120.0f);
  Open();
  // Uses real taps, unlike the unlock table, so this also covers the press reaching the lock and
  // then the episode that takes its place.
  Tap(*app_, "Lock01");
  ASSERT_TRUE(Active("Story01"));
  Tap(*app_, "Story01");
  EXPECT_EQ(app_->state().StorySelect.StoryP, 1);
}

struct BalanceCase {
  float balance;
  const char* shown;
};
void PrintTo(const BalanceCase& c, std::ostream* os) { *os << c.balance; }

class StorySelectBalanceTest : public StorySelectTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(StorySelectBalanceTest, ShowsTheStoredBalanceRoundedHalvesAwayFromZero) {
  SetStore(0, GetParam().balance);
  Open();
  EXPECT_EQ(E("Balance/Point")->label()->text(), GetParam().shown);
}

// 0.5 and 2.5 tell this rounding apart from rounding halves to even, which would give 0P and 2P.
INSTANTIATE_TEST_SUITE_P(Balances, StorySelectBalanceTest,
                         ::testing::Values(BalanceCase{123.6f, "124P"}, BalanceCase{123.4f, "123P"},
                                           BalanceCase{0.5f, "1P"}, BalanceCase{2.5f, "3P"}, BalanceCase{0.0f, "0P"},
                                           BalanceCase{99999.0f, "99999P"}));

TEST_F(StorySelectTest, TheBalanceFollowsTheStoreEveryFrame) {
  SetStore(0, 10.0f);
  Open();
  // Changed without a Save, so the label has to follow the value held in the store, not the last
  // saved one.
  app_->store().SetFloat("NowShizuku", 42.4f);
  app_->Frame(kDt);
  EXPECT_EQ(E("Balance/Point")->label()->text(), "42P");
}

TEST_F(StorySelectTest, EntryFadesInFromElsewhereButNotAfterItsOwnActions) {
  SetStore(10, 0.0f);
  Open();
  EXPECT_TRUE(Active("Fade1"));
  Tap(*app_, "NextPage");
  app_->Frame(kDt);
  EXPECT_EQ(app_->state().StorySelect.Page, 2);
  EXPECT_FALSE(Active("Fade1")) << "paging reloads without the entry fade";
  EXPECT_FALSE(app_->state().StorySelect.FadeF) << "the set-up cleared it";
  EXPECT_EQ(ShownSlots("Story"), (std::vector<int>{6, 7, 8, 9, 10}));
  Tap(*app_, "NextPage");
  app_->Frame(kDt);
  EXPECT_EQ(app_->state().StorySelect.Page, 3);
  EXPECT_FALSE(Active("NextPage"));
  Tap(*app_, "Backpade");
  app_->Frame(kDt);
  EXPECT_EQ(app_->state().StorySelect.Page, 2);
  EXPECT_FALSE(Active("Fade1"));
  EXPECT_TRUE(Active("NextPage"));
  // The list keeps its page for the rest of the process.
  app_->engine().LoadScreen("Ame");
  // Going through another screen makes the next Open an entry from elsewhere: the fade shows again
  // while the page stays at 2.
  app_->Frame(kDt);
  Open();
  EXPECT_EQ(app_->state().StorySelect.Page, 2);
  EXPECT_TRUE(Active("Fade1"));
}

TEST_F(StorySelectTest, BackOnTheFirstPageReturnsToStageOneAfterTwoAndAHalfSecondsOnce) {
  OpenFromStageOne();
  // Counted once the list is open, so exactly one further load is allowed although Backpade is
  // pressed twice.
  const uint64_t loads = app_->engine().loads();
  Tap(*app_, "Backpade");
  EXPECT_TRUE(app_->state().Ame.SceneF);
  EXPECT_FALSE(app_->state().StorySelect.FadeF);
  RunFor(*app_, 1.0);
  Tap(*app_, "Backpade");  // a second press does not restart the countdown
  // Stops just short of 2.5 seconds after the first press, and the 0.1 second run below crosses
  // that point. Had the second press restarted the countdown, the move would come only at about
  // 3.5 seconds.
  RunFor(*app_, 2.5 - 1.0 - 2 * kDt - 0.05);
  EXPECT_EQ(app_->engine().screen_name(), "Story");
  RunFor(*app_, 0.1);
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_EQ(app_->engine().loads(), loads + 1);
  EXPECT_FALSE(app_->state().Ame.SceneF);
}

TEST_F(StorySelectTest, BackFadesTheRainOfAPlayerThatSurvivedAndDiscardsItBeforeStageOne) {
  OpenFromStageOne();
  Element* rain = app_->engine().Find("雨");
  ASSERT_NE(rain, nullptr);
  AudioSource* source = rain->GetComponentInChildren<AudioSource>();
  // Kept as a number because the old player is discarded with the move; its element and source
  // must not be used after that.
  const uint64_t rain_player = app_->state().Sound.Instance;
  ASSERT_NEAR(source->volume(), 0.8f, 1e-4f);
  Tap(*app_, "Backpade");
  RunFor(*app_, 1.5);
  // Halfway through, the cubic has covered 0.5 cubed, or 0.125, of the way, so the volume is about
  // 0.7. The return at 2.5 seconds comes before the 3-second fade ends.
  EXPECT_NEAR(source->volume(), 0.8f * (1.0f - 0.125f), 0.02f) << "half of the 3-second cubic fade";
  RunFor(*app_, 1.1);
  ASSERT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_NE(app_->state().Sound.Instance, rain_player) << "stage one's copy is the new rain player";
}

TEST_F(StorySelectTest, AChoiceFadesTheMusicAndOpensTheEpisodeFourSecondsLater) {
  SetStore(10, 0.0f);
  app_->state().StorySelect.Page = 2;
  OpenFromStageOne();
  Element* music = app_->engine().Find("音楽");
  AudioSource* stage_music = music->GetComponentInChildren<AudioSource>();
  const std::string stage_clip = stage_music->clip();
  const uint64_t loads = app_->engine().loads();
  Tap(*app_, "Story07");
  EXPECT_EQ(app_->state().StorySelect.StoryP, 7);
  EXPECT_FALSE(Active("Fade2"));
  // The tap only records the choice; the exit fade appears with the next frame.
  app_->Frame(kDt);
  EXPECT_TRUE(Active("Fade2"));
  RunFor(*app_, 1.5);
  EXPECT_NEAR(stage_music->volume(), 0.87f, 0.02f) << "half of the 3-second cubic fade from 1";
  EXPECT_TRUE(stage_music->IsPlaying());
  // A second choice within the four seconds only changes the episode.
  Tap(*app_, "Story08");
  // Ends just under four seconds after the first choice. A countdown restarted by the second
  // choice would still be running after the next 0.1 seconds, and the check for Ame2 would fail.
  RunFor(*app_, 4.0 - 1.5 - 3 * kDt - 0.05);
  EXPECT_EQ(app_->engine().screen_name(), "Story");
  RunFor(*app_, 0.1);
  ASSERT_EQ(app_->engine().screen_name(), "Ame2");
  EXPECT_EQ(app_->engine().loads(), loads + 1);
  EXPECT_EQ(app_->state().StorySelect.StoryP, 8);
  EXPECT_EQ(app_->state().NovelMode.Index, 0);
  EXPECT_EQ(app_->state().StorySelect.Page, 2) << "the list reopens on this page";
  EXPECT_EQ(app_->engine().Find("音楽"), nullptr) << "the stage music is gone; episode 8 opens without music";
}

TEST_F(StorySelectTest, TheNovelBringsItsOwnMusicPlayerAfterAChoice) {
  SetStore(1, 0.0f);
  OpenFromStageOne();
  const uint64_t stage_player = app_->state().Sound2.Instance;
  Tap(*app_, "Story01");
  RunFor(*app_, 4.1);
  ASSERT_EQ(app_->engine().screen_name(), "Ame2");
  Element* music = app_->engine().Find("音楽");
  ASSERT_NE(music, nullptr);
  EXPECT_NE(app_->state().Sound2.Instance, stage_player);
  EXPECT_TRUE(music->survives());
  AudioSource* source = music->GetComponentInChildren<AudioSource>();
  EXPECT_EQ(source->clip(), "music/novel_bgm1.ogg");
  EXPECT_TRUE(source->loop());
}

TEST_F(StorySelectTest, BackSoonAfterAChoiceReturnsFirstAndTheNextVisitGoesOnToTheEpisode) {
  SetStore(1, 0.0f);
  OpenFromStageOne();
  Tap(*app_, "Story01");
  RunFor(*app_, 1.0);
  Tap(*app_, "Backpade");
  // The return was pressed one second after the choice and ends at about 3.5 seconds, ahead of the
  // episode's four.
  RunFor(*app_, 2.6);
  ASSERT_EQ(app_->engine().screen_name(), "Ame") << "the return comes before the episode";
  EXPECT_EQ(app_->state().StorySelect.StoryP, 1);
  RunFor(*app_, 10.0);
  Open();
  EXPECT_TRUE(Active("Fade2")) << "the exit fade shows at once";
  // The pending choice gets a full four seconds on the new visit rather than the half second that
  // was left. One kDt is taken off for the frame Open has already run.
  RunFor(*app_, 4.0 - 0.05 - kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Story");
  RunFor(*app_, 0.1);
  EXPECT_EQ(app_->engine().screen_name(), "Ame2");
  EXPECT_EQ(app_->state().StorySelect.StoryP, 1);
}

TEST_F(StorySelectTest, BothCountdownsEndingInOneFrameOpenTheEpisode) {
  SetStore(1, 0.0f);
  OpenFromStageOne();
  Tap(*app_, "Story01");
  Tap(*app_, "Backpade");
  app_->Frame(5.0f);  // one long frame ends both countdowns; the later load wins
  // The long frame only requests the loads; this one carries out the request that won.
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Ame2");
}

TEST_F(StorySelectTest, PlaceholderSlotsHaveNoUnlockButTheirChoicesSetTheEpisode) {
  // The balance is far above the highest price, so lack of points cannot be what keeps these slots
  // locked.
  SetStore(10, 1e6f);
  app_->state().StorySelect.Page = 3;
  Open();
  for (int n = 11; n <= 15; ++n) {
    EXPECT_TRUE(E(Slot("Lock", n))->on_press.empty()) << n;
    EXPECT_EQ(app_->engine().handlers().Find(Slot("Lock", n)), nullptr) << n;
  }
  for (int n = 11; n <= 13; ++n) {
    // Run by name because page 3 shows no episode slots, so there is nothing visible to tap.
    RunHandler(Slot("Story", n), Slot("Story", n));
    EXPECT_EQ(app_->state().StorySelect.StoryP, n);
  }
  EXPECT_EQ(app_->engine().handlers().Find("Story14"), nullptr);
  EXPECT_FLOAT_EQ(Balance(), 1e6f);
}

TEST_F(StorySelectTest, EveryLockShowsItsPrice) {
  // Indexed by slot number minus one. Slots 6 to 10 are read while the first page is open, since
  // finding an element does not depend on its being shown.
  const char* prices[] = {"100雫",   "500雫",   "1000雫",  "2000雫",  "5000雫",
                          "10000雫", "25000雫", "50000雫", "75000雫", "99999雫"};
  Open();
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(E(Slot("Lock", n) + "/Price")->label()->text(), prices[n - 1]) << n;
}

}  // namespace
}  // namespace ame

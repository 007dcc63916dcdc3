// The screen flow and the menu actions on the shipped screens: the start-up path, the
// move to the episode list, going home, panels, web pages, reset and grant.
#include <gtest/gtest.h>

#include "audio/sound_player.h"
#include "core/keys.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::Tap;
using testing::TempDir;

// Looks the player up afresh by element name. A null result means either that no element has the
// name or that nothing at or below it carries an audio source, so the flow tests use null as the
// sign that a player has been discarded.
AudioSource* SourceOf(GameApp& app, const char* name) {
  Element* e = app.engine().Find(name);
  return e ? e->GetComponentInChildren<AudioSource>() : nullptr;
}

// Active elements with this name, the screen's and the survivors'.
int CountNamed(Element* root, const std::string& name) {
  // A dead or inactive element hides its whole subtree, so an active child below an inactive
  // parent is not counted. A null root counts as 0, which lets callers pass a screen root that may
  // be absent.
  if (root == nullptr || root->dead() || !root->active_self()) return 0;
  int n = root->name() == name ? 1 : 0;
  for (auto& child : root->children()) n += CountNamed(child.get(), name);
  return n;
}

// Survivors are kept in a list apart from the screen tree, so both have to be summed. A surviving
// player plus a leftover copy in a newly loaded screen would give 2 here.
int CountEverywhere(GameApp& app, const std::string& name) {
  int n = CountNamed(app.engine().screen_root(), name);
  for (auto& s : app.engine().survivors()) n += CountNamed(s.get(), name);
  return n;
}

// From launch to stage one as a player does it: tap the title.
void PlayToStageOne(GameApp& app) {
  // Each requested screen becomes current only on a later frame, hence one frame per hop: Title,
  // Title2, Ame. The ASSERT macros require a void function, and a failure in one returns from this
  // helper alone, not from the test that called it.
  app.Start();
  app.Frame(1.0f / 60.0f);
  ASSERT_EQ(app.engine().screen_name(), "Title");
  Tap(app, "Start");  // shows the element with StartMae, which asks for "Title2"
  app.Frame(1.0f / 60.0f);
  ASSERT_EQ(app.engine().screen_name(), "Title2");  // its Ads set-up asks for "Ame"
  app.Frame(1.0f / 60.0f);
  ASSERT_EQ(app.engine().screen_name(), "Ame");
}

TEST(GameStateTest, StartsWithTheInitialValuesOfAFreshProcess) {
  GameState s;
  // The flags are joined into one expectation, so a failure says that some flag starts out true
  // but not which one.
  EXPECT_FALSE(s.Ame.SettingChangeF || s.Ame.ShopChangeF || s.Ame.YouseiF || s.Ame.DogaF || s.Ame.MusicStopF ||
               s.Ame.SceneF);
  EXPECT_EQ(s.Ame.R1, 0);
  EXPECT_EQ(s.Ame.R2, 0);
  EXPECT_EQ(s.Ame.Cup, 0);
  EXPECT_EQ(s.Ame.TimePlusShizuku, 0);
  EXPECT_EQ(s.Ame.PlusShizukuTime, 0.0f);
  EXPECT_EQ(s.Ame.Ytime, 35.0f);
  EXPECT_EQ(s.Ame.Dtime, 52.0f);
  EXPECT_EQ(s.Ame.T60, 60.0f);
  EXPECT_FALSE(s.G2.ShopChangeF);
  EXPECT_EQ(s.G2.PointTime, 0.0f);
  EXPECT_EQ(s.G2.PlusShizukuTime, 0.0f);
  EXPECT_EQ(s.G2.T60, 60.0f);
  EXPECT_FALSE(s.StorySelect.FadeF);
  EXPECT_EQ(s.StorySelect.StoryP, 0);
  EXPECT_EQ(s.StorySelect.Page, 1);
  EXPECT_EQ(s.NovelMode.Index, 0);
  EXPECT_FALSE(s.Ads.AdsF);
  EXPECT_EQ(s.Ads.bannerView1, 0u);
  EXPECT_EQ(s.Ads.bannerView2, 0u);
  // Zero is the id for "no player"; the same field goes back to 0 when the rain player is
  // discarded on the way to the episode list.
  EXPECT_EQ(s.Sound.Instance, 0u);
  EXPECT_EQ(s.Sound2.Instance, 0u);
}

// One app walks through all seven screens in turn, so each one loads on top of the state left by
// those before it.
TEST(ShippedScreensTest, EverySevenScreenExistsAndLoads) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());  // refuses to start on any broken screen
  ASSERT_NE(app, nullptr);
  const std::vector<std::string> names = app->loader().ScreenNames();
  for (const char* screen : {"Title", "Title2", "Ame", "Ame2", "G2", "Story", "Error"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), screen), names.end()) << screen;
    app->engine().LoadScreen(screen);
    app->Frame(1.0f / 60.0f);
    // A screen may ask for another one during its very first frame, as Title2 does for Ame, so a
    // pending load is accepted in place of the expected name.
    EXPECT_TRUE(app->engine().screen_name() == screen || app->engine().load_pending()) << screen;
  }
}

// Playing is checked at once but volume only after two seconds, because the sources start before
// their fade-in has reached the targets of 0.8 and 1.0.
TEST(FlowTest, StartUpReachesStageOneWithRainAndMusicPlaying) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  AudioSource* rain = SourceOf(*app, "雨");
  AudioSource* music = SourceOf(*app, "音楽");
  ASSERT_NE(rain, nullptr);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(rain->IsPlaying());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(app->engine().Find("雨")->survives());
  EXPECT_TRUE(app->engine().Find("音楽")->survives());
  RunFor(*app, 2.0);  // both fade in over two seconds
  EXPECT_NEAR(rain->volume(), 0.8f, 1e-5);
  EXPECT_NEAR(music->volume(), 1.0f, 1e-5);
  EXPECT_TRUE(app->fixed_display()->keep_awake());
}

TEST(FlowTest, SceneFMovesToTheEpisodeListTwoSecondsLaterWithoutTheRain) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  // Three seconds outlast the two-second fade-in, so the rain stands at its full 0.8 when the move
  // begins.
  RunFor(*app, 3.0);
  // Taken before the press, so that the later comparison proves the move costs exactly one load,
  // even with two presses.
  const uint64_t loads = app->engine().loads();
  Tap(*app, "StoryButton");
  EXPECT_TRUE(app->state().Ame.SceneF);
  RunFor(*app, 0.5);
  Tap(*app, "StoryButton");  // a second press does not restart the countdown
  RunFor(*app, 1.45);
  // 0.5 + 1.45 = 1.95 seconds after the first press, just short of the two-second mark.
  EXPECT_EQ(app->engine().screen_name(), "Ame");
  // Just before the cut the rain has covered (t/3)^3 of its way down from 0.8.
  AudioSource* rain = SourceOf(*app, "雨");
  ASSERT_NE(rain, nullptr);
  // This brings the total to 2.05 seconds. Had the second press restarted the countdown, the move
  // would come only at 2.5 and the next check would still see "Ame".
  RunFor(*app, 0.1);
  EXPECT_EQ(app->engine().screen_name(), "Story");
  EXPECT_EQ(app->engine().loads(), loads + 1);
  EXPECT_FALSE(app->state().Ame.SceneF);
  EXPECT_EQ(SourceOf(*app, "雨"), nullptr);  // the rain player is discarded
  EXPECT_EQ(app->state().Sound.Instance, 0u);
  ASSERT_NE(SourceOf(*app, "音楽"), nullptr);
  EXPECT_TRUE(SourceOf(*app, "音楽")->IsPlaying());
}

// おはなし and then another way off stage one within the two seconds: the move is
// cancelled, and the next visit to stage one stays there.
TEST(FlowTest, LeavingStageOneAnotherWayCancelsThePendingMove) {
  struct Way {
    const char* name;
    std::vector<const char*> taps;  // from stage one to the title screen
  };
  // The first way goes straight home. The second resets the progress, which shows stage two, and
  // goes home from there through that screen's own menu.
  const Way ways[] = {
      {"タイトル", {"HomeButton"}},
      {"はじめから", {"SettingOpen", "Setting/ResetOpen", "Setting/ResetConfirm/ResetYes", "Menu/HomeButton"}},
  };
  // Every way gets its own directory and app, so the reset in the second cannot affect the first;
  // the trace adds the way's name to any failure message.
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TempDir dir;
    auto app = MakeTestApp(dir.path());
    ASSERT_NE(app, nullptr);
    PlayToStageOne(*app);
    Tap(*app, "StoryButton");
    RunFor(*app, 0.5);
    for (const char* control : way.taps) {
      Tap(*app, control);
      // The frame lets a load requested by the tap take effect before the next control is looked
      // up; "Menu/HomeButton" is tapped only after the reset has brought up stage two.
      app->Frame(1.0f / 60.0f);
    }
    ASSERT_EQ(app->engine().screen_name(), "Title");
    Tap(*app, "Start");
    app->Frame(1.0f / 60.0f);
    app->Frame(1.0f / 60.0f);
    ASSERT_EQ(app->engine().screen_name(), "Ame");
    testing::KeepMusicLooping(*app);
    // Four seconds is twice the countdown, so a move left over from the first visit would have
    // fired by now.
    RunFor(*app, 4.0);
    EXPECT_EQ(app->engine().screen_name(), "Ame") << "an unasked move to the episode list";
    EXPECT_FALSE(app->state().Ame.SceneF);
    // おはなし still works afterwards.
    Tap(*app, "StoryButton");
    // Shows that cancelling leaves the control usable: a fresh press completes its own two-second
    // countdown.
    RunFor(*app, 2.1);
    EXPECT_EQ(app->engine().screen_name(), "Story");
  }
}

// A reload of stage one itself (a track choice, a purchase, a track end) is no way off it:
// the move goes on, two seconds after the reload.
TEST(FlowTest, AReloadOfStageOneKeepsThePendingMove) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  testing::KeepMusicLooping(*app);
  Tap(*app, "StoryButton");
  RunFor(*app, 0.5);
  const uint64_t loads = app->engine().loads();
  Tap(*app, "Setting/Track3");
  app->Frame(1.0f / 60.0f);
  // The screen name is "Ame" before and after a reload, so only the load counter can show that the
  // track choice really reloaded it.
  ASSERT_EQ(app->engine().loads(), loads + 1);
  ASSERT_EQ(app->engine().screen_name(), "Ame");
  testing::KeepMusicLooping(*app);
  EXPECT_TRUE(app->state().Ame.SceneF);
  // Counted from the reload, not from the press: the move arrives within 2.1 seconds of the
  // reload, about 2.6 seconds after the tap.
  RunFor(*app, 2.1);
  EXPECT_EQ(app->engine().screen_name(), "Story");
}

// The fade down lasts three seconds but the move comes after two. By then (2/3)^3 = 8/27 of the
// way is covered and 19/27 is left, so the last volume is about 0.8 * 19/27 = 0.563.
TEST(FlowTest, TheRainIsCutAtNineteenTwentySeventhsOfItsVolume) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  RunFor(*app, 3.0);
  AudioSource* rain = SourceOf(*app, "雨");
  Tap(*app, "StoryButton");
  float last_volume = rain->volume();
  while (app->engine().screen_name() == "Ame" && !app->engine().load_pending()) {
    // Read before the frame, since the frame may discard the player and leave the pointer
    // dangling. The loop condition also stops at a pending load, so the pointer is not used after
    // the move has been requested.
    last_volume = rain->volume();
    app->Frame(1.0f / 60.0f);
  }
  // The last frame's fade step ran before the discard of the next tick; the volume it
  // reached is the one at two seconds of the three-second fade.
  EXPECT_NEAR(last_volume, 0.8f * 19.0f / 27.0f, 0.01f);
}

TEST(FlowTest, HomeKeepsBothPlayersAndTheNextStageOneKeepsTheSurvivors) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  // The ids identify the players themselves. Finding the same ids after the second visit proves
  // that the old players stayed, not that equal new ones replaced them.
  const uint64_t rain_id = app->state().Sound.Instance;
  const uint64_t music_id = app->state().Sound2.Instance;
  Tap(*app, "HomeButton");
  app->Frame(1.0f / 60.0f);
  EXPECT_EQ(app->engine().screen_name(), "Title");
  EXPECT_TRUE(SourceOf(*app, "雨")->IsPlaying());
  EXPECT_TRUE(SourceOf(*app, "音楽")->IsPlaying());
  Tap(*app, "Start");
  app->Frame(1.0f / 60.0f);
  app->Frame(1.0f / 60.0f);
  ASSERT_EQ(app->engine().screen_name(), "Ame");
  // The new screen's copies were discarded on creation: one player of each kind.
  EXPECT_EQ(app->state().Sound.Instance, rain_id);
  EXPECT_EQ(app->state().Sound2.Instance, music_id);
  app->Frame(1.0f / 60.0f);
  EXPECT_EQ(CountEverywhere(*app, "雨"), 1);
  EXPECT_EQ(CountEverywhere(*app, "音楽"), 1);
}

TEST(FlowTest, PanelsOpenAtTheOriginAndCloseBelowTheScreen) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  Element* panel = app->engine().FindPath("Setting");
  EXPECT_FALSE(app->engine().OnScreen(*panel));
  Tap(*app, "SettingOpen");
  EXPECT_EQ(panel->rect.pos, (Vec2{0, 0}));
  EXPECT_TRUE(app->engine().OnScreen(*panel));
  // A second press on the open control must leave the panel where it is: the control opens, it
  // does not toggle.
  Tap(*app, "SettingOpen");
  EXPECT_EQ(panel->rect.pos, (Vec2{0, 0}));
  // An odd position shows that closing sets both coordinates outright. Moving the panel down by
  // 900 would end at (12, 1245) instead of (0, 900).
  panel->rect.pos = {12, 345};
  Tap(*app, "Setting/SettingClose");
  EXPECT_EQ(panel->rect.pos, (Vec2{0, 900}));
  EXPECT_FALSE(app->engine().OnScreen(*panel));
}

TEST(FlowTest, StoryF1FadesTheMusicToSilenceButKeepsItPlaying) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  RunFor(*app, 2.0);
  // The handler is run by name, with the story button passed as its element, because a tap on that
  // button starts the move to the episode list, while this test expects to stay on stage one.
  ASSERT_TRUE(app->engine().RunHandler("StoryF1", *app->engine().FindPath("StoryButton")));
  RunFor(*app, 3.5);
  EXPECT_EQ(app->engine().screen_name(), "Ame");
  AudioSource* music = SourceOf(*app, "音楽");
  // Compared exactly, so the fade has to end on 0 itself and not merely come close to it.
  EXPECT_EQ(music->volume(), 0.0f);
  EXPECT_TRUE(music->IsPlaying());
}

TEST(FlowTest, SoundPlayerOperationsWithoutASurvivorDoNothing) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  app->Start();
  app->Frame(1.0f / 60.0f);
  // Only the title screen has been shown, so no player exists yet and all four calls have to cope
  // with an instance id of 0.
  Sound::BGMFade1(app->game());
  Sound2::BGMFade2(app->game());
  Sound::DeleteInstance(app->game());
  Sound2::DeleteInstance(app->game());
  app->Frame(1.0f / 60.0f);
  EXPECT_EQ(app->engine().screen_name(), "Title");
  EXPECT_EQ(app->state().Sound.Instance, 0u);
}

TEST(FlowTest, TheThreeWebButtonsOpenTheConfiguredAddresses) {
  TempDir dir;
  testing::TestAppOptions options;
  options.config.profile_url = "https://example.org/profile";
  options.config.privacy_url = "https://example.org/privacy";
  options.config.store_url = "https://example.org/store";
  auto app = MakeTestApp(dir.path(), options);
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  Tap(*app, "SettingOpen");
  Tap(*app, "Setting/ProfileButton");
  Tap(*app, "Setting/PrivacyButton");
  Tap(*app, "Setting/StoreButton");
  // Comparing the whole list checks the order as well, and that no button opened a page twice.
  EXPECT_EQ(app->recording_browser()->opened,
            (std::vector<std::string>{"https://example.org/profile", "https://example.org/privacy",
                                      "https://example.org/store"}));
  EXPECT_EQ(app->engine().screen_name(), "Ame");
}

TEST(StoreActionsTest, ResetClearsEveryKeySavesAtOnceAndShowsStageTwo) {
  TempDir dir;
  {
    auto app = MakeTestApp(dir.path());
    ASSERT_NE(app, nullptr);
    PlayToStageOne(*app);
    Write(app->store(), keys::NowShizuku, 1234.5f);
    Write(app->store(), keys::Botoru, 2500);
    Write(app->store(), keys::zikan, std::string("abc"));
    // Puts the values on disk first, so that their absence after reopening is the work of the
    // reset and not of a write that was never saved.
    app->store().Save();
    const GameState before = app->state();
    Tap(*app, "SettingOpen");
    Tap(*app, "Setting/ResetOpen");
    // Taken after the panel taps, so the expected increase of one belongs to the confirming tap
    // alone.
    const uint64_t saves = app->store().save_count();
    Tap(*app, "Setting/ResetConfirm/ResetYes");
    // The keys must be gone, not rewritten with their defaults; reading Botoru then falls back to
    // 500.
    for (const KeyInfo& key : kAllKeys) EXPECT_FALSE(app->store().Has(key.name)) << key.name;
    EXPECT_EQ(Read(app->store(), keys::Botoru), 500);
    EXPECT_EQ(app->store().save_count(), saves + 1) << "the reset is saved in the step that makes it";
    EXPECT_EQ(app->state().Sound.Instance, before.Sound.Instance);  // class-level state is kept
    // The game is closed before stage two has run a single tick (and so saved anything).
  }
  auto reopened = MakeTestApp(dir.path());
  ASSERT_NE(reopened, nullptr);
  for (const KeyInfo& key : kAllKeys) EXPECT_FALSE(reopened->store().Has(key.name)) << key.name << " came back";
  EXPECT_EQ(Read(reopened->store(), keys::NowShizuku), 0.0f);
  EXPECT_EQ(Read(reopened->store(), keys::Botoru), 500);
}

TEST(StoreActionsTest, ResetShowsStageTwoWithAnEmptyBalance) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  PlayToStageOne(*app);
  Write(app->store(), keys::NowShizuku2, 4321.0f);
  app->store().Save();
  Tap(*app, "SettingOpen");
  Tap(*app, "Setting/ResetOpen");
  Tap(*app, "Setting/ResetConfirm/ResetYes");
  app->Frame(1.0f / 60.0f);
  EXPECT_EQ(app->engine().screen_name(), "G2");
  // The old balance was 4321. The bound is 1 rather than 0 because a frame has already passed
  // since the reset.
  EXPECT_LT(app->state().G2.PointTime, 1.0);
}

TEST(StoreActionsTest, PointOverwritesBothBalancesSavesAndShowsStageTwo) {
  TempDir dir;
  {
    testing::TestAppOptions options;
    // The grant control is inactive without this option.
    options.config.debug_controls = true;
    auto app = MakeTestApp(dir.path(), options);
    ASSERT_NE(app, nullptr);
    PlayToStageOne(*app);
    Write(app->store(), keys::NowShizuku, 150000.0f);  // above the grant: lowered to it
    app->store().Save();
    Tap(*app, "SettingOpen");
    Tap(*app, "Setting/PointButton");
    app->Frame(1.0f / 60.0f);
    EXPECT_EQ(app->engine().screen_name(), "G2");
  }
  // The test does not save after the grant, so the values read back show that the action saved
  // them itself.
  auto reopened = MakeTestApp(dir.path());
  ASSERT_NE(reopened, nullptr);
  // 150000 was stored before. Adding the grant would give 249999 and keeping the larger value
  // 150000, so 99999 proves a plain overwrite.
  EXPECT_EQ(Read(reopened->store(), keys::NowShizuku), 99999.0f);
  EXPECT_EQ(Read(reopened->store(), keys::NowShizuku2), 100000000.0f);
}

TEST(StoreActionsTest, TheGrantControlShowsOnlyWithDeveloperControls) {
  for (bool debug : {false, true}) {
    TempDir dir;
    testing::TestAppOptions options;
    options.config.debug_controls = debug;
    auto app = MakeTestApp(dir.path(), options);
    ASSERT_NE(app, nullptr);
    PlayToStageOne(*app);
    Element* grant = app->engine().FindPath("Setting/PointButton");
    // The control exists in both configurations; only its active flag follows the option.
    ASSERT_NE(grant, nullptr);
    EXPECT_EQ(grant->active_self(), debug);
  }
}

TEST(StoreKeysTest, AnEmptyStoreReadsEveryDefaultOfTheKeyTable) {
  TempDir dir;
  auto app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  const ProgressStore& store = app->store();
  EXPECT_EQ(Read(store, keys::Botoru), 500);
  EXPECT_EQ(Read(store, keys::PlusShizuku) + 1, 1);  // one drop per second
  EXPECT_EQ(Read(store, keys::Yosei), 50);
  EXPECT_EQ(Read(store, keys::Doga), 100);
  EXPECT_EQ(Read(store, keys::Botoru2), 500);
  EXPECT_EQ(Read(store, keys::Push2), 1);
  EXPECT_EQ(Read(store, keys::BGMSelect), 0);
  EXPECT_EQ(Read(store, keys::Story), 0);
  EXPECT_EQ(Read(store, keys::Zikan), 0);
  EXPECT_EQ(Read(store, keys::zikan), "");
  EXPECT_EQ(Read(store, keys::PlusShizuku2OnStage), 1);
  EXPECT_EQ(Read(store, keys::PlusShizuku2InShop), 0);
  // Goes through the whole key table, so a key added there is covered without touching this test.
  // Each type is read through its own getter with the table's fallback as default, while text keys
  // are expected to read as empty.
  for (const KeyInfo& key : kAllKeys) {
    EXPECT_FALSE(store.Has(key.name)) << key.name;
    switch (key.type) {
      case ProgressStore::Type::Int: EXPECT_EQ(store.GetInt(key.name, static_cast<int>(key.fallback)), key.fallback); break;
      case ProgressStore::Type::Float: EXPECT_EQ(store.GetFloat(key.name, static_cast<float>(key.fallback)), key.fallback); break;
      case ProgressStore::Type::Text: EXPECT_EQ(store.GetText(key.name), ""); break;
    }
  }
}

// The two names differ only in the case of the first letter, and one holds a number, the other
// text. Each is checked after the other is written, then both after reopening, so folding case in
// memory or on disk would fail here.
TEST(StoreKeysTest, PlayMinutesAndTheRankingIdAreSeparateKeys) {
  TempDir dir;
  {
    auto app = MakeTestApp(dir.path());
    ASSERT_NE(app, nullptr);
    Write(app->store(), keys::Zikan, 42);
    EXPECT_EQ(Read(app->store(), keys::zikan), "");
    Write(app->store(), keys::zikan, std::string("rec-1"));
    EXPECT_EQ(Read(app->store(), keys::Zikan), 42);
    app->store().Save();
  }
  auto reopened = MakeTestApp(dir.path());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Read(reopened->store(), keys::Zikan), 42);
  EXPECT_EQ(Read(reopened->store(), keys::zikan), "rec-1");
}

}  // namespace
}  // namespace ame

// The choice of the stage music on the shipped screens: the ten track buttons of the
// settings panel, the same track chosen again, a track that ends on stage one and on
// stage two.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio/sound_player.h"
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

constexpr float kDt = 1.0f / 60.0f;

// The number is padded to two digits: 3 gives "music/track03.ogg" and 10 gives
// "music/track10.ogg".
std::string TrackClip(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "music/track%02d.ogg", n);
  return name;
}

class MusicChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use app_ without
    // checking it.
    ASSERT_NE(app_, nullptr);
  }
  void Load(const std::string& screen) {
    app_->engine().LoadScreen(screen);
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), screen);
  }
  // Puts a choice in place as if made earlier; call it before Load, since the screen picks its
  // music while it is being set up.
  void Store(int track) {
    app_->store().SetInt("BGMSelect", track);
    app_->store().Save();
  }
  // The music that is heard: the surviving music player's source.
  AudioSource* Music() const {
    // An element of this name that has not been marked as surviving does not count, so the result
    // is null when no player has taken over. Fetch it again after frames or loads, because the
    // player may have been replaced.
    Element* e = app_->engine().Find("音楽");
    return e && e->survives() ? e->GetComponentInChildren<AudioSource>() : nullptr;
  }
  // Identifies the current player. Comparing it before and after a step tells a new player from
  // the old one, even when both play the same clip.
  uint64_t Survivor() const { return app_->state().Sound2.Instance; }
  bool Active(const std::string& path) const {
    Element* e = app_->engine().FindPath(path);
    return e != nullptr && e->ActiveInHierarchy();
  }
  double ClipSeconds(int track) { return app_->audio().backend().ClipSeconds(app_->audio().Clip(TrackClip(track))); }
  // Runs frames (a quarter second each) until the heard music stops, at most `limit` s.
  double RunUntilTheMusicStops(double limit) {
    double t = 0;
    // Music() is asked again on every turn because a frame may replace or remove the player. Its
    // disappearance ends the loop just as silence does.
    while (t < limit && Music() != nullptr && Music()->IsPlaying()) {
      app_->Frame(0.25f);
      t += 0.25;
    }
    return t;
  }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
};

TEST_F(MusicChoiceTest, EachTrackButtonStoresItsTrackReloadsWithTheSettingsOpenAndThatTrackIsHeard) {
  Store(1);
  Load("Ame");
  Tap(*app_, "SettingOpen");
  // Each number differs from the track chosen before it, starting from the stored 1, so every turn
  // is a real change of track.
  for (int n : {2, 5, 10, 1}) {
    SCOPED_TRACE(n);
    const uint64_t before = Survivor();
    Tap(*app_, "Setting/Track" + std::to_string(n));
    EXPECT_EQ(app_->store().GetInt("BGMSelect", 0), n);
    EXPECT_TRUE(app_->state().Ame.SettingChangeF);
    // The tap has stored the choice and asked for the load; the next frame carries it out.
    // SettingChangeF bridges the two: set by the button, it makes the new screen open its panel
    // and is cleared again.
    ASSERT_TRUE(app_->engine().load_pending());
    app_->Frame(kDt);
    EXPECT_EQ(app_->engine().screen_name(), "Ame");
    EXPECT_EQ(app_->engine().FindPath("Setting")->rect.pos, (Vec2{0, 0})) << "the settings panel is open again";
    EXPECT_FALSE(app_->state().Ame.SettingChangeF);
    EXPECT_TRUE(Active("Music" + std::to_string(n)));
    ASSERT_NE(Music(), nullptr);
    EXPECT_NE(Survivor(), before) << "the new track's player took over";
    EXPECT_EQ(Music()->clip(), TrackClip(n));
    for (int m = 1; m <= 10; ++m) {
      const Color tint = app_->engine().FindPath("Setting/Track" + std::to_string(m))->drawable()->color;
      // Color{} is the untinted default, so the comparison must fail for button n and hold for the
      // other nine.
      EXPECT_EQ(tint == Color{}, m != n) << "only the chosen track's button is marked: " << m;
    }
    app_->Frame(kDt);  // the voice starts with the frame's audio update
    EXPECT_TRUE(Music()->IsPlaying());
    EXPECT_GE(Music()->voice(), 0);
  }
  // Reloads that choose nothing keep the same player and voice going.
  const uint64_t survivor = Survivor();
  const int voice = Music()->voice();
  Load("Ame");
  Load("Ame");
  EXPECT_EQ(Survivor(), survivor);
  EXPECT_EQ(Music()->voice(), voice);
}

TEST_F(MusicChoiceTest, WithoutAStoredChoiceNoTrackButtonIsMarked) {
  // The tracks run from 1 to 10; these values lie below and above that range and match no button.
  for (int stored : {0, 11, -2}) {
    SCOPED_TRACE(stored);
    Store(stored);
    Load("Ame");
    for (int m = 1; m <= 10; ++m)
      EXPECT_EQ(app_->engine().FindPath("Setting/Track" + std::to_string(m))->drawable()->color, Color{});
  }
}

TEST_F(MusicChoiceTest, ChoosingThePlayingTrackRestartsIt) {
  Store(4);
  Load("Ame");
  app_->Frame(kDt);
  const double length = ClipSeconds(4);
  // The test plays 20 s before choosing again, so the track must be clearly longer than that to be
  // still playing then.
  ASSERT_GT(length, 30.0) << "track 4 is rendered";
  RunFor(*app_, 20.0, 0.25f);
  const uint64_t before = Survivor();
  const int voice = Music()->voice();
  Tap(*app_, "Setting/Track4");
  // The first frame carries out the reload, the second lets the new player's voice start.
  app_->Frame(kDt);
  app_->Frame(kDt);
  EXPECT_NE(Survivor(), before);
  EXPECT_EQ(Music()->clip(), TrackClip(4));
  EXPECT_NE(Music()->voice(), voice);
  // Played from its start: it is still heard past the moment the first playing would have ended.
  RunFor(*app_, length - 20.0 + 5.0, 0.25f);
  // With a track of 60 s, the button is pressed at 20 and another 45 s are played. The first
  // playing would have ended at 60, but the new one is only about 45 s in.
  EXPECT_TRUE(Music()->IsPlaying());
}

TEST_F(MusicChoiceTest, ATrackButtonLoadsStageOneWhicheverScreenItIsPressedOn) {
  Load("G2");
  Element* control = app_->engine().FindPath("HomeButton");
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->GetComponent<Btn>(), nullptr);
  // The handler is run by name on a control that has a Btn, since the point is what it does away
  // from stage one.
  ASSERT_TRUE(app_->engine().RunHandler("BGM7", *control));
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_EQ(app_->store().GetInt("BGMSelect", 0), 7);
  EXPECT_TRUE(Active("Music7"));
  EXPECT_EQ(Music()->clip(), TrackClip(7));
}

TEST_F(MusicChoiceTest, ATrackThatEndsOnStageOneGivesWayToAStoredRandomOneWithoutAFadeIn) {
  Store(10);
  Load("Ame");
  const uint64_t first = Survivor();
  const uint64_t loads = app_->engine().loads();
  const double length = ClipSeconds(10);
  // The 5 s on top leave room for the start of playback; the loop normally ends with the music,
  // not at the limit.
  RunUntilTheMusicStops(length + 5.0);
  // Within the frames after the end, stage one has stored a new track and reloaded.
  for (int i = 0; i < 3 && app_->engine().loads() == loads; ++i) app_->Frame(kDt);
  EXPECT_GT(app_->engine().loads(), loads);
  // The random choice may be 10 again, so only its range is checked, and the change of player
  // shows that something new was started.
  const int track = app_->store().GetInt("BGMSelect", 0);
  EXPECT_GE(track, 1);
  EXPECT_LE(track, 10);
  EXPECT_FALSE(Active("Fade1")) << "a reload for the music, not a fresh visit";
  EXPECT_FALSE(app_->state().Ame.MusicStopF);
  EXPECT_NE(Survivor(), first);
  ASSERT_NE(Music(), nullptr);
  EXPECT_EQ(Music()->clip(), TrackClip(track));
  app_->Frame(kDt);
  EXPECT_TRUE(Music()->IsPlaying());
}

TEST_F(MusicChoiceTest, ATrackThatEndsOnStageTwoStopsTheMusicUntilStageOneTakesUpTheFlag) {
  Store(3);
  Load("G2");
  ASSERT_NE(Music(), nullptr);
  ASSERT_EQ(Music()->clip(), TrackClip(3));
  const uint64_t loads = app_->engine().loads();
  RunUntilTheMusicStops(ClipSeconds(3) + 5.0);
  // Time enough for a reload to show itself if stage two were to ask for one.
  RunFor(*app_, 2.0, 0.25f);
  EXPECT_EQ(app_->engine().screen_name(), "G2");
  EXPECT_EQ(app_->engine().loads(), loads) << "stage two does not reload for the music";
  EXPECT_TRUE(app_->state().Ame.MusicStopF);
  EXPECT_EQ(Music(), nullptr) << "the music player has gone";
  EXPECT_EQ(app_->store().GetInt("BGMSelect", 0), 3);
  Load("Ame");
  EXPECT_FALSE(app_->state().Ame.MusicStopF);
  EXPECT_FALSE(Active("Fade1"));
  ASSERT_NE(Music(), nullptr);
  // Stage one takes up the flag by playing the stored track again; it does not draw a random one,
  // as it does when the track ends there.
  EXPECT_EQ(Music()->clip(), TrackClip(3));
  app_->Frame(kDt);
  EXPECT_TRUE(Music()->IsPlaying());
}

}  // namespace
}  // namespace ame

// The novel player on the shipped "Ame2" screen: line 0 and the lines that advance by
// themselves, taps that complete a reveal before they advance, the closing line and the
// end of an episode with its video, episode 8's two halves, the music across the per-line
// reloads, and the expression of every line of every episode.
#include "story/novel_mode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "audio/sound_player.h"
#include "platform/ads/ad_services.h"
#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "story/story_script.h"
#include "story/text_fader.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::Tap;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;
// 4 seconds are exactly 256 frames of 1/64 s, so the countdowns can be pinned to a frame.
constexpr float kExactDt = 1.0f / 64.0f;
constexpr int kFourSecondsOfExactFrames = 256;

// Element names of the five expressions. ShownFaces() reports in this order, which matters
// wherever its result is compared with a list.
const char* const kFaces[] = {"Futu", "Emi", "Warai", "Fuan", "MeClose"};

// The video service as the novel sees it: whether the default placement is ready, and
// what was shown. The game has no other way to learn how a video ends here.
class RecordingVideos : public RewardedVideoService {
 public:
  bool IsSupported() const override { return true; }
  void Initialize(const std::string&, bool) override {}
  // Records the question as well as answering it, so a test can tell "asked and not ready" from
  // "never asked". The method is const, hence the mutable list.
  bool IsReady(const std::string& placement) const override {
    asked.push_back(placement);
    return ready;
  }
  // The callback is dropped and never run. The end of an episode is expected to leave this list
  // empty and go through ShowDefault().
  void Show(const std::string& placement, std::function<void(int)>) override { shown.push_back(placement); }
  void ShowDefault() override { ++defaults_shown; }

  bool ready = true;
  mutable std::vector<std::string> asked;
  std::vector<std::string> shown;
  int defaults_shown = 0;
};

// Each test gets its own app on its own folder. Tests jump straight to a line with Line(), or move
// on with taps and frames, and then read the screen's elements and the shared game state.
class NovelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    novel_ = AllNovel::Get();
    ASSERT_NE(novel_, nullptr);
  }
  // Loads line `index` of `episode` and runs the frame of its set-up (and first tick).
  void Line(int episode, int index, float dt = kDt) {
    // Episode and line are set before the load, because the new screen sets itself up from them.
    // LoadScreen only asks for the load and Frame carries it out. That frame also counts as the
    // first tick of dt, which is why frame loops in these tests start at 2.
    app_->state().StorySelect.StoryP = episode;
    app_->state().NovelMode.Index = index;
    app_->engine().LoadScreen("Ame2");
    app_->Frame(dt);
    // A failed ASSERT in a helper leaves only the helper; the calling test runs on.
    ASSERT_EQ(app_->engine().screen_name(), "Ame2");
  }
  Element* E(const std::string& path) {
    return testing::FindElement(*app_, path);
  }
  bool Active(const std::string& path) {
    return testing::IsShown(*app_, path);
  }
  // Returns every face on screen, not just the first, so that none at all or two at once also
  // shows up in a comparison.
  std::vector<std::string> ShownFaces() {
    std::vector<std::string> shown;
    for (const char* face : kFaces)
      if (Active(face)) shown.push_back(face);
    return shown;
  }
  // Looked up anew on each call: every line loads the screen again, so an element kept from an
  // earlier line may no longer be the one shown.
  TextLabel* Label() { return E("AllText/qLabel")->label(); }
  TextFader* Reveal() { return E("AllText/qLabel")->GetComponent<TextFader>(); }
  int Index() const { return app_->state().NovelMode.Index; }
  // Gives null when no element has that name, which is how the tests see that a music player is
  // absent.
  AudioSource* Source(const char* name) {
    Element* e = app_->engine().Find(name);
    return e ? e->GetComponentInChildren<AudioSource>() : nullptr;
  }

  // Members are destroyed in reverse order, so the app goes first, while the video service and the
  // save folder it may still use exist.
  TempDir dir_;
  RecordingVideos videos_;  // outlives the game that may point at it
  std::unique_ptr<GameApp> app_;
  const AllNovel* novel_ = nullptr;
};

TEST_F(NovelTest, LineZeroOfEveryEpisodeLastsFourSecondsWithItsMusicAndNoExpression) {
  // Indexed by episode - 1. Odd episodes play BGM1 and even ones BGM2, except episode 8, whose
  // first half is silent.
  const char* music[] = {"BGM1", "BGM2", "BGM1", "BGM2", "BGM1", "BGM2", "BGM1", nullptr, "BGM1", "BGM2"};
  for (int e = 1; e <= 10; ++e) {
    SCOPED_TRACE("episode " + std::to_string(e));
    Line(e, 0, kExactDt);
    EXPECT_EQ(Label()->text(), "");
    EXPECT_TRUE(ShownFaces().empty());
    EXPECT_TRUE(Active("FadeStart"));
    EXPECT_FALSE(Active("AllText"));
    EXPECT_FALSE(Active("TextSound"));
    EXPECT_FALSE(Active("Haikei2"));
    EXPECT_EQ(Active("BGM1"), music[e - 1] != nullptr && std::string(music[e - 1]) == "BGM1");
    EXPECT_EQ(Active("BGM2"), music[e - 1] != nullptr && std::string(music[e - 1]) == "BGM2");
    const uint64_t loads = app_->engine().loads();
    // The set-up frame was the first of the 256 ticks.
    for (int f = 2; f < kFourSecondsOfExactFrames; ++f) app_->Frame(kExactDt);
    // One tick in the set-up frame and 254 in the loop (2 to 255) make 255.
    EXPECT_EQ(Index(), 0) << "still line 0 after 255 of 256 frames";
    EXPECT_FALSE(app_->engine().load_pending());
    // Tick 256 ends the countdown and moves the index. The load it asks for is carried out in the
    // next frame, so the label is checked only after that one.
    app_->Frame(kExactDt);
    EXPECT_EQ(Index(), 1);
    app_->Frame(kExactDt);
    EXPECT_EQ(app_->engine().loads(), loads + 1);
    EXPECT_EQ(Label()->text(), novel_->EntryUtf8(e, 1));
    EXPECT_EQ(ShownFaces().size(), 1u);
    // The next episode starts from no music player at all, as after an episode's end.
    Sound2::DeleteInstance(app_->game());
  }
}

TEST_F(NovelTest, OnLineZeroTheFirstTapOnlyCompletesAndTheSecondGoesOnEarly) {
  Line(1, 0);
  // One second in, well before the four-second countdown could move the line by itself.
  RunFor(*app_, 1.0);
  Tap(*app_, "NextPage");
  EXPECT_EQ(Index(), 0);
  // The reveal is a running component even on an empty line, so the first tap is spent on
  // completing it.
  EXPECT_FALSE(Reveal()->enabled());
  Tap(*app_, "NextPage");
  EXPECT_EQ(Index(), 1);
  app_->Frame(kDt);
  EXPECT_EQ(Label()->text(), novel_->EntryUtf8(1, 1));
}

TEST_F(NovelTest, ATapDuringTheRevealCompletesItAndOnlyTheNextTapAdvances) {
  Line(1, 3);
  RunFor(*app_, 0.5);
  ASSERT_TRUE(Reveal()->enabled());
  EXPECT_TRUE(Active("TextSound"));
  EXPECT_FALSE(Active("AllText/Usa"));
  EXPECT_GT(Label()->visible_count, 0);
  Tap(*app_, "NextPage");
  EXPECT_EQ(Index(), 3);
  EXPECT_FALSE(Reveal()->enabled());
  EXPECT_EQ(Label()->visible_count, -1) << "the whole line at once";
  // The tap ends the reveal at once, but the marker and the typing sound are switched by the
  // controller's own update, one frame later.
  app_->Frame(kDt);
  EXPECT_TRUE(Active("AllText/Usa"));
  EXPECT_FALSE(Active("TextSound"));
  EXPECT_FALSE(app_->engine().load_pending());
  Tap(*app_, "NextPage");
  EXPECT_EQ(Index(), 4);
  app_->Frame(kDt);
  EXPECT_EQ(Label()->text(), novel_->EntryUtf8(1, 4));
  EXPECT_TRUE(Reveal()->enabled()) << "every line starts a new reveal";
  // The frame that loaded the line also ticked its reveal once, which shows the first character. A
  // count of -1, as above, stands for the whole text.
  EXPECT_EQ(Label()->visible_count, 1);
}

TEST_F(NovelTest, EveryLineCompletesByItselfOnTheNovelScreen) {
  // Line 3 of episode 1 is longer than 20 characters: one step of six frames for each,
  // and one more past its end, which only a reveal that does not skip spaces takes.
  Line(1, 3);
  const int length = Label()->Utf16Length();
  ASSERT_GT(length, 20);
  EXPECT_FALSE(Reveal()->IgnoreWhiteSpaces) << "set by the screen data";
  // For a line of 21 characters the reveal ends on tick (21 + 1) * 6 = 132. The set-up frame and
  // this loop make 131 ticks, so it must still be running here and stop on the next frame.
  for (int f = 2; f < (length + 1) * 6; ++f) app_->Frame(kDt);  // the set-up frame ticked once
  EXPECT_TRUE(Reveal()->enabled());
  EXPECT_TRUE(Active("TextSound"));
  app_->Frame(kDt);
  EXPECT_FALSE(Reveal()->enabled());
  app_->Frame(kDt);
  EXPECT_TRUE(Active("AllText/Usa"));
  EXPECT_FALSE(Active("TextSound"));
  EXPECT_EQ(Index(), 3) << "a complete line waits for a tap";
  RunFor(*app_, 10.0);
  EXPECT_EQ(Index(), 3);
}

// One way to reach the end of an episode. The first three flags are conditions: advertising
// switched off, a video service present, and a video ready. The last is the expected outcome.
struct EndCase {
  const char* name;
  int episode;
  bool ads_off;
  bool service;
  bool ready;
  bool video;
};
// Makes gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class NovelEndTest : public NovelTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(NovelEndTest, TheClosingLineIsWholeAndEndsAtTitleFourSecondsLater) {
  const EndCase& c = GetParam();
  RecordingVideos& videos = videos_;
  videos.ready = c.ready;
  // The service is borrowed from the fixture; null stands for a platform that has none.
  app_->engine().services().videos = c.service ? &videos : nullptr;
  app_->state().Ads.AdsF = c.ads_off;
  // The shapes are indexed from 0, so episode 1 is entry 0. Its closing index is the last line of
  // the episode.
  const int closing = kStoryListShapes[static_cast<size_t>(c.episode - 1)].closing;
  Line(c.episode, closing, kExactDt);
  const std::string whole = novel_->EntryUtf8(c.episode, closing);
  EXPECT_EQ(Label()->text(), whole);
  EXPECT_EQ(whole, novel_->EntryUtf8(c.episode, closing - 1)) << "the closing line repeats the last one";
  EXPECT_FALSE(Reveal()->enabled()) << "never revealed character by character";
  EXPECT_EQ(Label()->visible_count, -1);
  EXPECT_FALSE(Active("NextPage"));
  EXPECT_TRUE(Active("FadeEnd"));
  EXPECT_FALSE(Active("TextSound"));
  EXPECT_EQ(ShownFaces().size(), 1u);
  for (int f = 2; f < kFourSecondsOfExactFrames; ++f) app_->Frame(kExactDt);
  EXPECT_EQ(app_->state().StorySelect.StoryP, c.episode);
  EXPECT_EQ(videos.defaults_shown, 0);
  // Tick 256 does everything at once: it shows the video if one is due and resets episode and
  // line. The Title screen it asks for is loaded in the following frame.
  app_->Frame(kExactDt);
  EXPECT_EQ(videos.defaults_shown, c.video ? 1 : 0);
  EXPECT_TRUE(videos.shown.empty()) << "only the default placement, with no result";
  EXPECT_EQ(app_->state().StorySelect.StoryP, 0);
  EXPECT_EQ(Index(), 0);
  app_->Frame(kExactDt);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
  if (c.service) {
    // The list is built as a count of empty placement names: none when advertising is off or the
    // episode is the first, otherwise one. The "NoVideoReady" case therefore still asks once,
    // while the other two never reach the question.
    EXPECT_EQ(videos.asked, std::vector<std::string>(c.ads_off || c.episode == 1 ? 0 : 1, ""));
  }
}

// Episodes 2, 8 and 10 have every condition in favour of a video. The three cases on episode 5
// each turn one condition against it, so a failure points at that condition. The names become part
// of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Endings, NovelEndTest,
                         ::testing::Values(EndCase{"EpisodeOneNeverShowsAVideo", 1, false, true, true, false},
                                           EndCase{"EpisodeTwoShowsIt", 2, false, true, true, true},
                                           EndCase{"EpisodeEightShowsIt", 8, false, true, true, true},
                                           EndCase{"EpisodeTenShowsIt", 10, false, true, true, true},
                                           EndCase{"AdvertisingOff", 5, true, true, true, false},
                                           EndCase{"NoVideoReady", 5, false, true, false, false},
                                           EndCase{"NoVideoService", 5, false, false, true, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NovelTest, TheEndFadesBothPlayersOutAndDiscardsThemBeforeTitle) {
  Line(1, 0);
  RunFor(*app_, 4.1);  // line 1 now; the rain (0.8) and the music (1) have come up
  ASSERT_EQ(Index(), 1);
  // These pointers are kept across the next load on purpose: finding the same ones again proves
  // that the players survived it.
  AudioSource* music = Source("音楽");
  AudioSource* rain = Source("雨");
  ASSERT_NE(music, nullptr);
  ASSERT_NE(rain, nullptr);
  ASSERT_NEAR(music->volume(), 1.0f, 1e-4f);
  ASSERT_NEAR(rain->volume(), 0.8f, 1e-4f);
  Line(1, 12);
  EXPECT_EQ(Source("音楽"), music) << "the survivors play on into the closing line";
  EXPECT_EQ(Source("雨"), rain);
  // Line() has already run one frame, so this brings the fade to 1.5 of 3 seconds. Cubic: 1 -
  // 0.5^3 = 0.875 for the music, and 0.8 * 0.875 = 0.7 for the rain.
  RunFor(*app_, 1.5 - kDt);
  EXPECT_NEAR(music->volume(), 0.875f, 0.01f) << "half of the 3-second cubic fade";
  EXPECT_NEAR(rain->volume(), 0.7f, 0.01f);
  // Now at 3.1 seconds: past the fade but before the fourth second, when the screen changes and
  // the players are discarded.
  RunFor(*app_, 1.6);
  EXPECT_NEAR(music->volume(), 0.0f, 1e-6f);
  EXPECT_NEAR(rain->volume(), 0.0f, 1e-6f);
  EXPECT_TRUE(music->IsPlaying()) << "faded out, still playing until discarded";
  RunFor(*app_, 1.0);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
  EXPECT_EQ(app_->engine().Find("音楽"), nullptr);
  EXPECT_EQ(app_->engine().Find("雨"), nullptr);
  // An instance of 0 means that no player exists.
  EXPECT_EQ(app_->state().Sound.Instance, 0u);
  EXPECT_EQ(app_->state().Sound2.Instance, 0u);
}

TEST_F(NovelTest, TheMusicOfLineZeroPlaysOnThroughEveryLineReload) {
  Line(2, 0);
  const uint64_t player = app_->state().Sound2.Instance;
  ASSERT_NE(player, 0u);
  AudioSource* music = Source("音楽");
  EXPECT_EQ(music->clip(), "music/novel_bgm2.ogg");
  RunFor(*app_, 4.1);
  for (int line = 1; line <= 5; ++line) {
    ASSERT_EQ(Index(), line);
    // The first tap completes the running reveal, the second moves on, and the frame after them
    // loads the next line.
    Tap(*app_, "NextPage");
    Tap(*app_, "NextPage");
    app_->Frame(kDt);
    EXPECT_EQ(app_->state().Sound2.Instance, player);
    EXPECT_EQ(Source("音楽"), music);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(Active("BGM2")) << "only line 0 shows the music element";
  }
  EXPECT_FALSE(app_->state().Ame.MusicStopF) << "the loop never ends, so the watcher stays quiet";
}

TEST_F(NovelTest, AFrameLongerThanTheCountdownEndsItInThatFrame) {
  Line(3, 0);
  NovelMode* mode = E("NovelController")->GetComponent<NovelMode>();
  ASSERT_NE(mode, nullptr);
  // More than twice the countdown in a single step, as after a long pause of the game.
  app_->Frame(9.0f);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(mode->T4, 0.0f) << "held at 0, the overshoot dropped";
  Line(3, 17);
  app_->Frame(2.0f);
  EXPECT_EQ(app_->engine().screen_name(), "Ame2");
  app_->Frame(30.0f);
  EXPECT_EQ(app_->state().StorySelect.StoryP, 0);
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
}

TEST_F(NovelTest, EpisodeEightFadesOutOnLineSixAndOpensItsSecondHalfOnLineSeven) {
  Line(8, 5);
  EXPECT_FALSE(Active("Haikei2"));
  // A copy of the text, because the next load replaces the label's content.
  const std::string line5 = Label()->text();
  Line(8, 6, kExactDt);
  EXPECT_EQ(Label()->text(), line5) << "line 6 repeats line 5";
  EXPECT_FALSE(Reveal()->enabled());
  EXPECT_EQ(Label()->visible_count, -1);
  EXPECT_TRUE(Active("FadeEnd"));
  EXPECT_FALSE(Active("NextPage"));
  EXPECT_FALSE(Active("TextSound"));
  EXPECT_FALSE(Active("Haikei2"));
  EXPECT_EQ(ShownFaces(), std::vector<std::string>{"Warai"});
  EXPECT_EQ(app_->engine().Find("音楽"), nullptr) << "the first half has no music";
  for (int f = 2; f < kFourSecondsOfExactFrames; ++f) app_->Frame(kExactDt);
  EXPECT_EQ(Index(), 6);
  app_->Frame(kExactDt);
  EXPECT_EQ(Index(), 7);
  app_->Frame(kExactDt);
  // Line 7: the opening again, BGM2 and the second background, revealed as usual.
  EXPECT_EQ(Label()->text(), novel_->EntryUtf8(8, 7));
  EXPECT_TRUE(Active("FadeStart"));
  EXPECT_FALSE(Active("TextSound"));
  EXPECT_TRUE(Active("BGM2"));
  EXPECT_FALSE(Active("BGM1"));
  EXPECT_TRUE(Active("Haikei2"));
  EXPECT_TRUE(Active("NextPage"));
  EXPECT_TRUE(Active("AllText"));
  EXPECT_TRUE(Reveal()->enabled());
  EXPECT_EQ(ShownFaces(), std::vector<std::string>{"Fuan"});
  ASSERT_NE(Source("音楽"), nullptr);
  EXPECT_EQ(Source("音楽")->clip(), "music/novel_bgm2.ogg");
  EXPECT_NE(app_->state().Sound2.Instance, 0u);
  RunFor(*app_, 10.0);
  EXPECT_EQ(Index(), 7) << "line 7 waits for the player";
  for (int line = 8; line <= 20; ++line) {
    Line(8, line);
    EXPECT_TRUE(Active("Haikei2")) << line;
    EXPECT_FALSE(Active("BGM2")) << line;
  }
}

TEST_F(NovelTest, OnlyTheFirstSpokenLineFadesTheGirlIn) {
  Line(1, 1);
  Element* emi = E("Emi");
  EXPECT_FLOAT_EQ(emi->drawable()->color.a, 0.0f) << "clear at the first tick";
  RunFor(*app_, 0.5);
  // The fade takes one second. The tolerance of 0.02 leaves room for the set-up tick, which adds
  // 1/60, about 0.017.
  EXPECT_NEAR(emi->drawable()->color.a, 0.5f, 0.02f);
  RunFor(*app_, 0.6);
  EXPECT_GE(emi->drawable()->color.a, 1.0f);
  Line(1, 2);
  EXPECT_EQ(E("Futu")->drawable()->color, (Color{1, 1, 1, 1})) << "later lines keep the layout's colour";
}

TEST_F(NovelTest, KeepsTheScreenAwake) {
  // Switched off first, so that a true afterwards can only come from loading the novel.
  app_->fixed_display()->KeepAwake(false);
  Line(4, 2);
  EXPECT_TRUE(app_->fixed_display()->keep_awake());
}

TEST_F(NovelTest, PlaceholderEpisodesShowNothingAndNeverEnd) {
  Line(11, 0);
  EXPECT_EQ(Label()->text(), "");
  EXPECT_TRUE(ShownFaces().empty());
  EXPECT_FALSE(Active("BGM1"));
  EXPECT_FALSE(Active("BGM2"));
  RunFor(*app_, 4.1);
  EXPECT_EQ(Index(), 1) << "line 0 still advances";
  EXPECT_TRUE(ShownFaces().empty());
  // Past the last line of any real episode. With no closing line to reach, no countdown starts and
  // 30 seconds change nothing.
  Line(12, 25);
  RunFor(*app_, 30.0);
  EXPECT_EQ(app_->engine().screen_name(), "Ame2");
  EXPECT_EQ(Index(), 25);
  EXPECT_EQ(app_->state().StorySelect.StoryP, 12);
}

// The expression of every line, one letter a line from line 1 to the closing line:
// F Futu, E Emi, W Warai, A Fuan (worry), M MeClose.
const char* const kExpressions[10] = {
    "EFFMMMMWWEEE",         "EAEWMEEEEAAWWW",         "EEMWMEEEEWWMMAMWW",     "FWWWFFMMAAEEWW",
    "AAAWWWEMMMAWEEEFFWEE", "FEAAWAAMWMAWAAMMMEAWEE", "EEAAEAMAAAEEEAAAWWEEE", "EAEEWWAWAAAAMMEEWWEE",
    "EEWAAMEEAAAAAWAAEEE",  "EEEAWAMWEMMEEWWW",
};

std::string FaceOf(char letter) {
  switch (letter) {
    case 'F':
      return "Futu";
    case 'E':
      return "Emi";
    case 'W':
      return "Warai";
    case 'A':
      return "Fuan";
    case 'M':
      return "MeClose";
  }
  // Matches no element in kFaces, so a wrong letter in the table fails the comparison instead of
  // passing unnoticed.
  return "?";
}

TEST_F(NovelTest, EveryLineOfEveryEpisodeShowsItsOneExpressionAndItsText) {
  int lines = 0;
  for (int e = 1; e <= 10; ++e) {
    const std::string faces = kExpressions[e - 1];
    // Ties the table to the script: one letter for each line from 1 to the closing one. This is an
    // ASSERT because the loop below takes its range from the string's length.
    ASSERT_EQ(static_cast<int>(faces.size()), kStoryListShapes[e - 1].closing) << "episode " << e;
    for (int i = 0; i <= static_cast<int>(faces.size()); ++i) {
      SCOPED_TRACE("episode " + std::to_string(e) + " line " + std::to_string(i));
      Line(e, i);
      const std::vector<std::string> want =
          i == 0 ? std::vector<std::string>{} : std::vector<std::string>{FaceOf(faces[static_cast<size_t>(i - 1)])};
      EXPECT_EQ(ShownFaces(), want);
      EXPECT_EQ(Label()->text(), novel_->EntryUtf8(e, i));
      lines += i > 0;
    }
  }
  EXPECT_EQ(lines, 175);
}

}  // namespace
}  // namespace ame

namespace ame {
namespace {

TEST_F(NovelTest, TheNameTabKnowsHerNameOnlyFromTheLineWhereSheGivesIt) {
  // She first says it in episode 2, line 4: 「わたし、ひより。…
  ASSERT_EQ(novel_->EntryUtf8(2, 4).rfind("「わたし、ひより。", 0), 0u);
  struct Case {
    int episode, line;
    const char* tab;
  };
  const Case cases[] = {{1, 1, "？？？"}, {1, 11, "？？？"}, {1, 12, "？？？"}, {2, 1, "？？？"}, {2, 3, "？？？"},
                        {2, 4, "ひより"}, {2, 5, "ひより"}, {2, 14, "ひより"}, {3, 1, "ひより"}, {8, 7, "ひより"},
                        {10, 16, "ひより"}};
  for (const Case& c : cases) {
    Line(c.episode, c.line);
    EXPECT_EQ(E("AllText/NameTab")->label()->text(), c.tab) << c.episode << ":" << c.line;
  }
  // Going back to an earlier episode after meeting her: the tab follows the line, not what
  // was read before.
  Line(3, 2);
  Line(1, 5);
  EXPECT_EQ(E("AllText/NameTab")->label()->text(), "？？？");
}

}  // namespace
}  // namespace ame

// The watch control of the video question (Btn.RewardedShowAd), the service's results
// (Btn.HandleShowResult) and the ad switch (Btn.AdsClearBtn), on the shipped stage one
// with our own rain clip.
#include "ads/ads_fixture.h"
#include "core/btn.h"

namespace ame {
namespace {

// The checks compare the whole label text, so the line breaks and punctuation in these messages
// must match what the game shows character for character.
constexpr const char* kNoVideo =
    "電波の届かない場所か、動画広告のストックが切れたため、\n動画が再生されませんでした。"
    "電波の良いところや、時間を置いてから再度プレイして頂けると幸いです。";
constexpr const char* kSkipped = "最後まで視聴して下さい。";
constexpr const char* kQuestion = "動画広告を視聴して、\nポイントをゲットしますか？";
constexpr const char* kWatch = "DogaQuestion/DogaWatch";
constexpr const char* kMessage = "DogaQuestion/Question";

class RewardedVideoTest : public AdsFixture {
 protected:
  // Stage one through the start-up path (which starts the video service), the question
  // open as a tapped video prompt leaves it, and a stored balance to add to.
  void OpenQuestion(Config config = {}) {
    Open(config);
    app_->store().SetFloat("NowShizuku", 40.0f);
    app_->store().Save();
    StartUp();
    Settle();
    ASSERT_EQ(app_->engine().screen_name(), "Ame");
    LoopMusic();
    E("DogaQuestion")->SetActive(true);
    loads_ = app_->engine().loads();
  }
  float Stored() const { return app_->store().GetFloat("NowShizuku", -1.0f); }
  bool Reloaded() const { return app_->engine().loads() != loads_; }
  Btn* WatchBtn() const { return E(kWatch)->GetComponent<Btn>(); }
  // Frames until the clip has run to its end.
  void WatchToTheEnd() { testing::RunFor(*app_, app_->videos().clip_seconds() + 0.05); }
  // Nothing was granted and stage one was not reloaded; the question shows `message`.
  // (The stored balance also grows by the drops of stage one's own save periods, one a
  // second, so a grant of 100 stands out from them.)
  void ExpectNoGrant(const std::string& message) {
    app_->Frame(kDt);
    EXPECT_FALSE(Reloaded());
    EXPECT_LT(Stored(), 100.0f);
    EXPECT_FALSE(app_->state().Ame.DogaF);
    EXPECT_EQ(Text(kMessage), message);
    EXPECT_FALSE(app_->videos().showing());
    ExpectOffer(message != kNoVideo);
  }
  // With no video to show, the message stands in place of the reward line and the watch
  // control; after a skip both stay, so that the player may watch again. Closing stays.
  void ExpectOffer(bool offered) {
    EXPECT_EQ(Active("DogaQuestion/Reward"), offered);
    EXPECT_EQ(Active(kWatch), offered);
    EXPECT_TRUE(Active("DogaQuestion/DogaClose"));
  }
  // Granted once: 100 more drops stored, stage one reloaded with the reward popup, and
  // nothing more arrives later.
  void ExpectOneGrant() {
    app_->Frame(kDt);
    EXPECT_TRUE(Reloaded());
    EXPECT_GE(Stored(), 140.0f);
    EXPECT_LT(Stored(), 150.0f);
    EXPECT_TRUE(Active("YoseI"));
    EXPECT_EQ(Text("YoseI/Yousei"), "+100P");
    const uint64_t loads = app_->engine().loads();
    Settle();
    testing::RunFor(*app_, 1.0);
    EXPECT_LT(Stored(), 155.0f) << "granted twice";
    EXPECT_EQ(app_->engine().loads(), loads);
  }

  uint64_t loads_ = 0;
};

struct SwitchedOffCase {
  const char* name;
  const char* video_mode;
  bool remove_service;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SwitchedOffCase. Without it a failing case is printed as raw bytes.
void PrintTo(const SwitchedOffCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam without bringing in a second Test base, which the fixture
// already has through AdsFixture.
class VideoSwitchedOffTest : public RewardedVideoTest, public ::testing::WithParamInterface<SwitchedOffCase> {};

TEST_P(VideoSwitchedOffTest, WatchingGrantsAtOnceWithoutAVideo) {
  Config config;
  config.video_mode = GetParam().video_mode;
  OpenQuestion(config);
  // Removed after OpenQuestion, because the start-up path has to run with the service in place.
  // The later checks ask app_->videos(), which does not go through this pointer.
  if (GetParam().remove_service) app_->engine().services().videos = nullptr;
  // Set once the question is already open, so start-up ran with advertising on and the button has
  // to read the flag at the tap.
  app_->state().Ads.AdsF = true;
  testing::Tap(*app_, kWatch);
  EXPECT_EQ(app_->videos().plays(), 0);
  EXPECT_FALSE(app_->videos().showing());
  ExpectOneGrant();
}

// Ready is the telling case: a video could play, yet none does, so the flag alone decides. The
// other three show that the state of the service makes no difference once the flag is set.
INSTANTIATE_TEST_SUITE_P(Services, VideoSwitchedOffTest,
                         ::testing::Values(SwitchedOffCase{"NoService", "supported", true},
                                           SwitchedOffCase{"Unsupported", "unsupported", false},
                                           SwitchedOffCase{"NoStock", "nostock", false},
                                           SwitchedOffCase{"Ready", "supported", false}),
                         [](const ::testing::TestParamInfo<SwitchedOffCase>& p) { return std::string(p.param.name); });

// The same unavailable modes as in VideoSwitchedOffTest, but with AdsF left alone. There the tap
// grants at once, here it must grant nothing.
class VideoNotReadyTest : public RewardedVideoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VideoNotReadyTest, ShowsTheNoVideoMessageAndGrantsNothing) {
  Config config;
  config.video_mode = GetParam();
  OpenQuestion(config);
  testing::Tap(*app_, kWatch);
  EXPECT_EQ(app_->videos().plays(), 0);
  ExpectNoGrant(kNoVideo);
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoNotReadyTest, ::testing::Values("unsupported", "nostock"));

TEST_F(RewardedVideoTest, AServiceThatWasNeverStartedHasNoVideoReady) {
  Open();
  app_->engine().LoadScreen("Ame");  // straight in, past the start-up path
  app_->Frame(kDt);
  LoopMusic();
  E("DogaQuestion")->SetActive(true);
  loads_ = app_->engine().loads();
  app_->store().SetFloat("NowShizuku", 40.0f);
  testing::Tap(*app_, kWatch);
  EXPECT_EQ(Text(kMessage), kNoVideo);
  EXPECT_EQ(app_->videos().plays(), 0);
  ExpectOffer(false);
}

TEST_F(RewardedVideoTest, AVideoThatFailsReportsLaterWithTheNoVideoMessage) {
  Config config;
  config.video_mode = "fail";
  OpenQuestion(config);
  testing::Tap(*app_, kWatch);
  EXPECT_EQ(Text(kMessage), kQuestion) << "the failure comes from the service's thread, later";
  ExpectOffer(true);
  Settle();
  ExpectNoGrant(kNoVideo);
}

TEST_F(RewardedVideoTest, ASkippedVideoAsksToWatchToTheEndAndGrantsNothing) {
  OpenQuestion();
  testing::Tap(*app_, kWatch);
  ASSERT_TRUE(app_->videos().showing());
  EXPECT_EQ(app_->videos().last_placement(), "rewardedVideo");
  EXPECT_TRUE(Active("AdVideo"));
  EXPECT_TRUE(Active("AdSkip"));
  EXPECT_FALSE(Active("AdClose"));
  testing::RunFor(*app_, 2.0);
  testing::Tap(*app_, "AdSkip");
  EXPECT_FALSE(Active("AdVideo"));
  ExpectNoGrant(kSkipped);
}

TEST_F(RewardedVideoTest, AFinishedVideoGrantsExactlyOnceThroughTheCloseControlAtTheEnd) {
  OpenQuestion();
  testing::Tap(*app_, kWatch);
  testing::RunFor(*app_, app_->videos().clip_seconds() - 0.5);
  EXPECT_FALSE(Active("AdClose")) << "the close control comes at the end of the clip";
  app_->videos().Finish(ShowResult::Finished);  // and nothing else can finish it early
  EXPECT_TRUE(app_->videos().showing());
  // Half a second of the clip is left, and this runs a full clip length more. The extra time
  // changes nothing, because the finished clip waits for its close control.
  WatchToTheEnd();
  EXPECT_TRUE(Active("AdClose"));
  EXPECT_FALSE(Active("AdSkip"));
  EXPECT_LT(Stored(), 100.0f) << "nothing before the close control";
  testing::Tap(*app_, "AdClose");
  EXPECT_FALSE(app_->videos().showing());
  ExpectOneGrant();
}

TEST_F(RewardedVideoTest, AReloadWhileTheVideoPlaysStillGrantsOnceWhenItFinishes) {
  OpenQuestion();
  testing::Tap(*app_, kWatch);
  app_->engine().LoadScreen("Ame");  // as when the track ends under the video
  app_->Frame(kDt);
  LoopMusic();
  // Counted again after the reload made by the test, so ExpectOneGrant sees the reload that the
  // grant itself causes. The button that started the video went with the old stage one, and the
  // result must still be paid out once.
  loads_ = app_->engine().loads();
  WatchToTheEnd();
  testing::Tap(*app_, "AdClose");
  ExpectOneGrant();
}

TEST_F(RewardedVideoTest, ResultsOfTheServiceTable) {
  struct Case {
    int result;
    const char* message;  // nullptr: granted
  };
  // The values 0, 1 and 2 each have an outcome. The neighbours 3 and -1 and the distant 1000 have
  // none, so the question keeps its text and nothing is granted.
  for (const Case& c : {Case{0, kNoVideo}, Case{1, kSkipped}, Case{2, nullptr}, Case{3, kQuestion},
                        Case{-1, kQuestion}, Case{1000, kQuestion}}) {
    SCOPED_TRACE(c.result);
    // Opened anew for each value, which brings back the balance of 40, the first question text and
    // a fresh load count after the case that grants.
    OpenQuestion();
    WatchBtn()->HandleShowResult(c.result);
    if (c.message == nullptr) {
      ExpectOneGrant();
    } else {
      ExpectNoGrant(c.message);
    }
  }
}

TEST_F(RewardedVideoTest, WhileTheVideoShowsTheGameUnderneathGetsNoTap) {
  OpenQuestion();
  testing::Tap(*app_, kWatch);
  ASSERT_TRUE(app_->videos().showing());
  EXPECT_TRUE(app_->videos().BlocksInput());
  for (const char* path : {"DogaQuestion/DogaWatch", "DogaQuestion/DogaClose", "Menu/SettingOpen"}) {
    SCOPED_TRACE(path);
    const Box b = app_->engine().WorldBox(*E(path));
    const Vec2 middle{b.x + b.w / 2, b.y + b.h / 2};
    EXPECT_NE(app_->engine().ControlAt(middle), E(path));
    // Pressed by position and not by path, so the press goes to whatever lies on top at that
    // point.
    app_->engine().PressAt(middle);
    app_->Frame(kDt);
  }
  EXPECT_TRUE(Active("DogaQuestion"));
  // The settings panel still stands at y 900, so the press over SettingOpen did not bring it in.
  // One play in total shows that the press over DogaWatch started no second video.
  EXPECT_EQ(E("Setting")->rect.pos, (Vec2{0, 900}));
  EXPECT_EQ(app_->videos().plays(), 1);
  // The clip's own control does get its tap.
  const Box skip = app_->engine().WorldBox(*E("AdSkip"));
  app_->engine().PressAt({skip.x + skip.w / 2, skip.y + skip.h / 2});
  app_->Frame(kDt);
  EXPECT_FALSE(app_->videos().showing());
  EXPECT_FALSE(app_->videos().BlocksInput());
  EXPECT_EQ(Text(kMessage), kSkipped);
  // And the game has its input back.
  const Box close = app_->engine().WorldBox(*E("DogaQuestion/DogaClose"));
  app_->engine().PressAt({close.x + close.w / 2, close.y + close.h / 2});
  app_->Frame(kDt);
  EXPECT_FALSE(Active("DogaQuestion"));
}

class AdsSwitchTest : public AdsFixture {
 protected:
  void OpenSettings() {
    Open();
    StartUp();
    Settle();
    LoopMusic();
    testing::Tap(*app_, "SettingOpen");
    ASSERT_TRUE(Active("Setting/AdsSwitch"));
  }
  void TapSwitch(int times) {
    for (int i = 0; i < times; ++i) testing::Tap(*app_, "Setting/AdsSwitch");
  }
};

TEST_F(AdsSwitchTest, NineTapsThenAReloadLeaveAdvertisingOnAndTheCountStartsAgain) {
  OpenSettings();
  TapSwitch(9);
  EXPECT_FALSE(app_->state().Ads.AdsF);
  EXPECT_FALSE(app_->engine().load_pending());
  // Renda counts the taps on this one component. The reload below builds a new component, so the
  // count is back at 0.
  EXPECT_EQ(E("Setting/AdsSwitch")->GetComponent<Btn>()->Renda, 9);
  app_->engine().LoadScreen("Ame");
  app_->Frame(kDt);
  EXPECT_EQ(E("Setting/AdsSwitch")->GetComponent<Btn>()->Renda, 0);
  TapSwitch(1);  // the tenth tap overall, the first of this visit
  EXPECT_FALSE(app_->state().Ads.AdsF);
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  // One tap plus these nine make ten within the same visit, which is what throws the switch. The
  // nine from before the reload do not count towards it.
  TapSwitch(9);
  EXPECT_TRUE(app_->state().Ads.AdsF);
}

TEST_F(AdsSwitchTest, TheTenthTapTurnsAdvertisingOffAndGoesToTheTitleAndTheBannersGoAtTheNextStartUp) {
  OpenSettings();
  // Taken while the banners are still up. The equal count at the end shows that the start-up pass
  // without banners added no further lines.
  const int widths = WidthLines();
  TapSwitch(10);
  EXPECT_TRUE(app_->state().Ads.AdsF);
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
  EXPECT_TRUE(Active("BannerBottom")) << "the banners go with the next pass through the start-up path";
  testing::Tap(*app_, "Start");
  app_->Frame(kDt);
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_TRUE(app_->banners().Views().empty());
  EXPECT_FALSE(Active("BannerBottom"));
  EXPECT_FALSE(Active("BannerTop"));
  EXPECT_EQ(WidthLines(), widths);
}

TEST_F(AdsSwitchTest, OnlyTheTenthTapActsNotTheOnesAfter) {
  OpenSettings();
  Btn* mark = E("Setting/AdsSwitch")->GetComponent<Btn>();
  // Called directly with no frame in between, so the load asked for by the tenth call is still
  // pending and the component is still alive.
  for (int i = 0; i < 10; ++i) mark->AdsClearBtn();
  EXPECT_TRUE(app_->state().Ads.AdsF);
  // A later request replaces the pending one. If the eleventh call acted again it would ask for
  // the title once more, and the screen after the frame would be Title instead of Ame.
  app_->engine().LoadScreen("Ame");  // stands in for the title asked for by the tenth
  mark->AdsClearBtn();
  // The count runs on past ten, so the switch must compare for exactly ten. This is read before
  // the frame, because the load then destroys the component that mark points to.
  EXPECT_EQ(mark->Renda, 11);
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
}

}  // namespace
}  // namespace ame

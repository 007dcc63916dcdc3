// The start-up component Ads on the shipped "Title2": the banner width from the display,
// the two banners it places, what a second pass and the ad switch do to them, and the
// bottom banner's failure, which leads to "Error" from wherever the player is.
#include <algorithm>

#include "ads/ads.h"
#include "ads/ads_fixture.h"

namespace ame {
namespace {

using Position = BannerPosition;
using State = DesktopBannerService::ViewState;

// The fixture is used as it stands. Open is left to each test, because some need their own Config,
// held answers or a fill setting in place before StartUp runs.
class AdsStartUpTest : public AdsFixture {};

// One display and the width expected from it: safe_area if it is above zero, otherwise screen,
// divided by scale with the fraction dropped.
struct WidthCase {
  const char* name;
  int safe_area, screen;
  float scale;
  int width;  // logged and asked for
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the struct's raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class BannerWidthTest : public AdsFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(BannerWidthTest, TheSafeAreaOrElseTheScreenOverTheScaleTruncatedIsLoggedAndAskedFor) {
  const WidthCase& c = GetParam();
  Open();
  // The display has to be set between Open, which builds a new app, and StartUp, during which Ads
  // works out the width.
  app_->fixed_display()->Set(c.safe_area, c.screen, c.scale);
  StartUp();
  const std::string line = "requesting width: " + std::to_string(c.width);
  const std::vector<std::string> lines = app_->log().Lines();
  // Whole log lines are compared, so a width of 3920 could not pass for 392. The count is 2
  // because the width is worked out again for each banner.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 2) << "one line per banner: " << line;
  // The expected height comes from the service itself, so this test pins only the width handed
  // over. The heights have their own table in the banner service's tests.
  const BannerSize asked = app_->banners().AnchoredAdaptiveSize(c.width);
  for (Position p : {Position::Bottom, Position::Top}) {
    ASSERT_EQ(Views(p).size(), 1u);
    EXPECT_EQ(Views(p)[0].size.width, c.width);
    EXPECT_EQ(Views(p)[0].size.height, asked.height);
  }
}

// The pairs separate rules that could be confused. 1077 / 2.75 is 391.64, which rounding would
// turn into 392. 1000 / 2.5 gives 400, where the screen's 1440 would give 576. Safe areas of 0 and
// -1 both fall back to the screen: 1440 / 3.5 gives 411 and 720 / 2 gives 360.
INSTANTIATE_TEST_SUITE_P(
    Displays, BannerWidthTest,
    ::testing::Values(WidthCase{"PhoneSafeArea", 1080, 1080, 2.75f, 392},       // 392.72...
                      WidthCase{"TruncatedNotRounded", 1077, 1080, 2.75f, 391},  // 391.64...
                      WidthCase{"ExactQuotient", 1100, 1440, 2.75f, 400},
                      WidthCase{"SafeAreaBelowTheScreen", 1000, 1440, 2.5f, 400},
                      WidthCase{"ZeroSafeAreaTakesTheScreen", 0, 1440, 3.5f, 411},  // 411.43
                      WidthCase{"NegativeSafeAreaTakesTheScreen", -1, 720, 2.0f, 360}),
    [](const ::testing::TestParamInfo<WidthCase>& param) { return std::string(param.param.name); });

TEST_F(AdsStartUpTest, PlacesABottomAndATopBannerWithTheirIdsStartsBothServicesAndGoesToStageOne) {
  Config config;
  config.banner_bottom_id = "unit-bottom";
  config.banner_top_id = "unit-top";
  config.video_game_id = "game-42";
  Open(config);
  app_->banners().HoldAnswers(true);  // to see the views before their answers
  StartUp();
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_EQ(app_->banners().starts(), 1);
  ASSERT_EQ(Views(Position::Bottom).size(), 1u);
  ASSERT_EQ(Views(Position::Top).size(), 1u);
  const View bottom = Views(Position::Bottom)[0], top = Views(Position::Top)[0];
  EXPECT_EQ(bottom.ad_unit_id, "unit-bottom");
  EXPECT_EQ(top.ad_unit_id, "unit-top");
  // The game state holds the ids the service gave out. Later passes and DeleteInstance depend on
  // them to reach the banners.
  EXPECT_EQ(app_->state().Ads.bannerView1, bottom.id);
  EXPECT_EQ(app_->state().Ads.bannerView2, top.id);
  EXPECT_EQ(bottom.state, State::Loading);
  EXPECT_FALSE(bottom.drawn) << "nothing is drawn before the ad has filled the view";
  EXPECT_TRUE(app_->videos().initialized());
  EXPECT_EQ(app_->videos().game_id(), "game-42");
  EXPECT_FALSE(app_->videos().test_mode());

  app_->banners().HoldAnswers(false);
  Settle();
  for (Position p : {Position::Bottom, Position::Top}) {
    EXPECT_EQ(Views(p)[0].state, State::Filled);
    EXPECT_TRUE(Views(p)[0].drawn);
  }
  EXPECT_TRUE(Active("BannerBottom"));
  EXPECT_TRUE(Active("BannerTop"));
  EXPECT_EQ(Text("BannerTop/Mark/Text"), "広告");
}

TEST_F(AdsStartUpTest, TheBannersStayOnTheDisplayOverEveryScreen) {
  Open();
  StartUp();
  Settle();
  const uint64_t bottom = app_->state().Ads.bannerView1, top = app_->state().Ads.bannerView2;
  for (const char* screen : {"Story", "G2", "Error", "Title", "Ame"}) {
    SCOPED_TRACE(screen);
    // LoadScreen only asks for the screen; the next frame carries it out, so the name is checked
    // after a frame.
    app_->engine().LoadScreen(screen);
    app_->Frame(kDt);
    ASSERT_EQ(app_->engine().screen_name(), screen);
    EXPECT_TRUE(Active("BannerBottom"));
    EXPECT_TRUE(Active("BannerTop"));
    EXPECT_EQ(app_->banners().Views().size(), 2u);
    // Unchanged ids show that the same two views survived the change of screen, not that new ones
    // took their place.
    EXPECT_EQ(app_->state().Ads.bannerView1, bottom);
    EXPECT_EQ(app_->state().Ads.bannerView2, top);
  }
}

TEST_F(AdsStartUpTest, RunningTheSetUpTwiceLeavesExactlyOneBannerAtEachEdge) {
  // The second pass can meet the first banners in either state, so both are tried. In the loading
  // case the answers to the first pass are still due when their views are destroyed.
  for (bool answered_between : {false, true}) {
    SCOPED_TRACE(answered_between ? "first banners filled" : "first banners still loading");
    Open();
    StartUp();
    if (answered_between) Settle();
    const uint64_t first_bottom = app_->state().Ads.bannerView1, first_top = app_->state().Ads.bannerView2;
    StartUp();
    Settle();
    ASSERT_EQ(Views(Position::Bottom).size(), 1u);
    ASSERT_EQ(Views(Position::Top).size(), 1u);
    EXPECT_NE(Views(Position::Bottom)[0].id, first_bottom);
    EXPECT_NE(Views(Position::Top)[0].id, first_top);
    EXPECT_EQ(app_->state().Ads.bannerView1, Views(Position::Bottom)[0].id);
    EXPECT_EQ(app_->state().Ads.bannerView2, Views(Position::Top)[0].id);
    // The old view must lose its element as well as its entry in the list, or its band would stay
    // in the overlay.
    EXPECT_EQ(app_->banners().ViewElement(first_bottom), nullptr);
    // Drawn: one bottom and one top band, nothing left over from the first pass.
    int drawn = 0;
    for (auto& child : app_->banners().OverlayRoot()->children()) drawn += child->ActiveInHierarchy() ? 1 : 0;
    EXPECT_EQ(drawn, 2);
    // Only the banners are replaced. Both services are started again on every pass, hence 2 for
    // each count.
    EXPECT_EQ(app_->banners().starts(), 2);
    EXPECT_EQ(app_->videos().initializations(), 2);
  }
}

TEST_F(AdsStartUpTest, WithTheSwitchSetTheSetUpDestroysBothCreatesNoneLogsNoWidthButStartsTheVideoAndGoesOn) {
  Open();
  StartUp();
  Settle();
  const uint64_t bottom = app_->state().Ads.bannerView1, top = app_->state().Ads.bannerView2;
  // The first pass has already logged its widths, so the count is taken here and compared after
  // the second pass.
  const int widths = WidthLines();
  // The switch is set only after a normal pass, so that there are two banners for the next one to
  // destroy.
  app_->state().Ads.AdsF = true;
  StartUp();
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_TRUE(app_->banners().Views().empty());
  EXPECT_FALSE(Active("BannerBottom"));
  EXPECT_FALSE(Active("BannerTop"));
  EXPECT_EQ(WidthLines(), widths);
  EXPECT_EQ(app_->videos().initializations(), 2);
  // The fields keep naming the destroyed views; nothing replaced them.
  EXPECT_EQ(app_->state().Ads.bannerView1, bottom);
  EXPECT_EQ(app_->state().Ads.bannerView2, top);
  // Letting outstanding work finish shows that no late answer brings a view back.
  Settle();
  EXPECT_TRUE(app_->banners().Views().empty());
}

TEST_F(AdsStartUpTest, AnUnsupportedVideoServiceIsNeverStarted) {
  Config config;
  config.video_mode = "unsupported";
  Open(config);
  StartUp();
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_FALSE(app_->videos().initialized());
  EXPECT_EQ(app_->videos().initializations(), 0);
  EXPECT_EQ(app_->banners().Views().size(), 2u);
}

// The parameter is the name of the screen that is showing when the failure arrives.
class BottomBannerFailureTest : public AdsFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(BottomBannerFailureTest, LoadsErrorWhateverScreenIsShowingWhenItArrives) {
  Config config;
  config.banner_fill = "fail";
  Open(config);
  app_->banners().HoldAnswers(true);  // the answer comes late, when the player is elsewhere
  StartUp();
  ASSERT_EQ(app_->engine().screen_name(), "Ame");
  // For the parameter "Ame" this loads the current screen once more, so that case covers a reload.
  app_->engine().LoadScreen(GetParam());
  app_->Frame(kDt);
  ASSERT_EQ(app_->engine().screen_name(), GetParam());
  app_->banners().HoldAnswers(false);
  Settle();
  // One further frame lets a screen load requested by the answer take place before the name is
  // checked.
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Error");
  EXPECT_EQ(Views(Position::Bottom)[0].state, State::Failed);
  EXPECT_FALSE(Active("BannerBottom"));
  // "Error" leads back through the title, whose start-up pass asks again.
  app_->banners().SetFill(Position::Bottom, true);
  // The config made the fills fail, so both edges are switched back on. Otherwise the pass below
  // would end in "Error" again.
  app_->banners().SetFill(Position::Top, true);
  ASSERT_TRUE(Active("HomeButton"));
  testing::Tap(*app_, "HomeButton");
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
  StartUp();
  Settle();
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_TRUE(Active("BannerBottom"));
}

INSTANTIATE_TEST_SUITE_P(Screens, BottomBannerFailureTest, ::testing::Values("Ame", "Story", "G2", "Title"));

TEST_F(AdsStartUpTest, ATopBannerFailureChangesNothing) {
  Open();
  // Open creates a new service, so the fill is set after it, and before StartUp requests the
  // banner.
  app_->banners().SetFill(Position::Top, false);
  StartUp();
  Settle();
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Ame");
  // The screen name alone would not reveal a queued load, such as a reload of "Ame", so the
  // pending flag is checked too.
  EXPECT_FALSE(app_->engine().load_pending());
  EXPECT_EQ(Views(Position::Top)[0].state, State::Failed);
  EXPECT_FALSE(Active("BannerTop"));
  EXPECT_TRUE(Active("BannerBottom"));
}

TEST_F(AdsStartUpTest, ABottomFailureLongAfterStageOneBeganStillLeadsToError) {
  Config config;
  config.banner_fill = "fail";
  Open(config);
  app_->banners().HoldAnswers(true);
  StartUp();
  // Without looping, a track could end within the 30 seconds and reload the screen, which would
  // blur what the failure itself does.
  LoopMusic();
  // These are 30 seconds of game time run in frames, during which the held answer must stay held.
  testing::RunFor(*app_, 30.0);
  ASSERT_EQ(app_->engine().screen_name(), "Ame");
  app_->banners().HoldAnswers(false);
  Settle();
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Error");
}

TEST_F(AdsStartUpTest, DeleteInstanceHidesAndDestroysBothBanners) {
  Open();
  StartUp();
  Settle();
  // DeleteInstance takes the game and works from the ids in its state, so no Ads component has to
  // be on the current screen.
  Ads::DeleteInstance(app_->game());
  EXPECT_TRUE(app_->banners().Views().empty());
  app_->Frame(kDt);
  EXPECT_FALSE(Active("BannerBottom"));
  EXPECT_FALSE(Active("BannerTop"));
  Ads::DeleteInstance(app_->game());  // twice: the fields name views that are gone
  EXPECT_TRUE(app_->banners().Views().empty());
}

}  // namespace
}  // namespace ame

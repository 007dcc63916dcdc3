// Our desktop ad services on their own: answers from the service thread through the
// game thread's queue, the lifecycle of banner views, the adaptive size, and the rain
// clip with its controls, countdown and progress.
#include <atomic>
#include <thread>

#include "ads/ads_fixture.h"

namespace ame {
namespace {

using State = DesktopBannerService::ViewState;

// These tests call the banner service directly, without the start-up pass, so the views are just
// the ones a test makes.
class BannerServiceTest : public AdsFixture {
 protected:
  void SetUp() override { Open(); }
  DesktopBannerService& banners() { return app_->banners(); }
  // The view is only created here. A test registers its failure callback and sets any fill first,
  // then calls Load. Width 392 gives a height of 59.
  BannerViewId MakeView(BannerPosition position = BannerPosition::Bottom) {
    return banners().CreateView("unit", banners().AnchoredAdaptiveSize(392), position);
  }
  // The result points into views_, a snapshot replaced on every call. Use it at once and call Info
  // again after any change, because an older pointer may dangle and does not follow the service.
  const View* Info(BannerViewId id) {
    views_ = banners().Views();
    for (const View& v : views_)
      if (v.id == id) return &v;
    return nullptr;
  }
  std::vector<View> views_;
};

TEST_F(BannerServiceTest, AFailureComesLaterOnTheGameThreadInTheFrameAfterItArrives) {
  banners().SetFill(BannerPosition::Bottom, false);
  const BannerViewId view = MakeView();
  std::thread::id ran_on;
  int calls = 0;
  // The callback is registered before Load so that the answer cannot come ahead of it. The plain
  // counter needs no lock, because the callback runs on the thread that drives the frames.
  banners().OnLoadFailed(view, [&] {
    ++calls;
    ran_on = std::this_thread::get_id();
  });
  banners().Load(view);
  EXPECT_TRUE(app_->engine().HasPendingWork());
  // The answer arrives on the service's thread but waits in the queue for a frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // No frame has run during the sleep, so nothing has emptied the queue. The work still counts as
  // pending although the answer has had time to arrive.
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(app_->engine().HasPendingWork());
  Settle();
  EXPECT_EQ(calls, 1);
  // Settle runs the frames on the test's own thread, which makes that thread the game thread here.
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(Info(view)->state, State::Failed);
  EXPECT_FALSE(app_->engine().HasPendingWork());
}

TEST_F(BannerServiceTest, StartRunsItsActionLaterOnTheGameThread) {
  int started = 0;
  banners().Start([&] { ++started; });
  // The action must not run inside Start itself, so callers can rely on Start returning first.
  EXPECT_EQ(started, 0);
  Settle();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(banners().starts(), 1);
}

TEST_F(BannerServiceTest, AViewDestroyedWhileLoadingGetsNoAnswer) {
  banners().SetFill(BannerPosition::Bottom, false);
  const BannerViewId view = MakeView();
  int calls = 0;
  banners().OnLoadFailed(view, [&] { ++calls; });
  banners().Load(view);
  // Destroy comes while the answer is still on its way. The fill is off, so an undestroyed view
  // would have called back with a failure.
  banners().Destroy(view);
  Settle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Info(view), nullptr);
  EXPECT_EQ(banners().ViewElement(view), nullptr);
  banners().Destroy(view);  // destroying again, or a view that never was, does nothing
  banners().Destroy(12345);
  banners().Hide(12345);
  banners().Load(12345);
  // Settle asserts that no work is left, so this also shows that loading an unknown id leaves
  // nothing pending.
  Settle();
}

TEST_F(BannerServiceTest, AHiddenViewStaysOffTheDisplayWhenItFills) {
  const BannerViewId shown = MakeView(BannerPosition::Top);
  const BannerViewId hidden = MakeView(BannerPosition::Bottom);
  banners().Load(shown);
  banners().Load(hidden);
  // Hiding comes after Load but before the answer. The view still becomes Filled, since its state
  // and its visibility are kept apart, and filling must not show it again.
  banners().Hide(hidden);
  Settle();
  EXPECT_EQ(Info(hidden)->state, State::Filled);
  EXPECT_FALSE(Info(hidden)->drawn);
  EXPECT_FALSE(banners().ViewElement(hidden)->ActiveInHierarchy());
  EXPECT_TRUE(Info(shown)->drawn);
  EXPECT_TRUE(banners().ViewElement(shown)->ActiveInHierarchy());
  banners().Hide(shown);
  EXPECT_FALSE(banners().ViewElement(shown)->ActiveInHierarchy());
}

TEST_F(BannerServiceTest, AdaptiveSizeTableAndAViewWithoutASizeFailsToLoad) {
  struct Case {
    int width, height;
  };
  // The expected heights fit 15% of the width, rounded and held between 50 and 90: 392 gives 58.8,
  // so 59; 300 gives 45, raised to 50; 1200 gives 180, cut to 90. Widths of zero or less give an
  // empty size.
  for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{300, 50}, Case{392, 59}, Case{500, 75}, Case{600, 90},
                        Case{1200, 90}}) {
    SCOPED_TRACE(c.width);
    const BannerSize size = banners().AnchoredAdaptiveSize(c.width);
    EXPECT_EQ(size.width, c.width > 0 ? c.width : 0);
    EXPECT_EQ(size.height, c.height);
  }
  // The fill is left on here, so the failure comes from the empty size alone.
  const BannerViewId view = banners().CreateView("unit", banners().AnchoredAdaptiveSize(0), BannerPosition::Bottom);
  int calls = 0;
  banners().OnLoadFailed(view, [&] { ++calls; });
  banners().Load(view);
  Settle();
  EXPECT_EQ(calls, 1);
}

TEST_F(BannerServiceTest, TheHouseBannerSitsInItsBandWithItsPictureLineAndMark) {
  const BannerViewId top = MakeView(BannerPosition::Top);
  const BannerViewId bottom = MakeView(BannerPosition::Bottom);
  banners().Load(top);
  banners().Load(bottom);
  Settle();
  const Box t = app_->engine().WorldBox(*banners().ViewElement(top));
  const Box b = app_->engine().WorldBox(*banners().ViewElement(bottom));
  EXPECT_EQ(t.y, 0.0f);
  EXPECT_EQ(t.w, kLayoutWidth);
  EXPECT_LE(t.h, DesktopBannerService::kBandHeight);
  EXPECT_EQ(b.y + b.h, kLayoutHeight);
  EXPECT_LE(b.h, DesktopBannerService::kBandHeight);
  Element* view = banners().ViewElement(top);
  EXPECT_EQ(view->FindChildPath("Mark/Text")->label()->text(), "広告");
  EXPECT_FALSE(view->FindChildPath("Line")->label()->text().empty());
  EXPECT_EQ(view->FindChildPath("Picture")->image()->image, "ads/umbrella.png");
  EXPECT_EQ(app_->engine().ControlAt({540.0f, 40.0f}), nullptr) << "a banner takes no tap from the game";
}

TEST_F(BannerServiceTest, ServicesGoingAwayWithAnswersStillOnTheirWayCallNothing) {
  // The counter is atomic so that a stray call from a service thread would be counted without a
  // data race.
  auto called = std::make_shared<std::atomic<int>>(0);
  banners().SetFill(BannerPosition::Bottom, false);
  const BannerViewId view = MakeView();
  banners().OnLoadFailed(view, [called] { ++*called; });
  banners().Load(view);
  app_->videos().SetMode(VideoMode::Fail);
  app_->videos().Initialize("g", false);
  app_->videos().Show("rewardedVideo", [called](int) { ++*called; });
  // The app is destroyed with no frame in between, so both failure answers are still outstanding.
  // Its shutdown must drop them instead of running them.
  app_.reset();
  EXPECT_EQ(called->load(), 0);
}

class VideoServiceTest : public AdsFixture {
 protected:
  // The clip needs a screen beneath it and a started service, so "Title" is loaded first. Tests
  // that call Open again lose both and set up what they need.
  void SetUp() override {
    Open();
    app_->engine().LoadScreen("Title");
    app_->Frame(kDt);
    videos().Initialize("game", false);
  }
  DesktopVideoService& videos() { return app_->videos(); }
  // Results are collected in order of arrival: 0 for a failed showing, 1 for a skipped one and 2
  // for one closed after its end.
  void Show() {
    videos().Show("rewardedVideo", [this](int result) { results_.push_back(result); });
  }
  std::vector<int> results_;
};

TEST_F(VideoServiceTest, TheClipRunsItsLengthWithCountdownAndProgressThenOffersClose) {
  ASSERT_TRUE(videos().IsReady("rewardedVideo"));
  EXPECT_FALSE(Active("AdVideo"));
  Show();
  EXPECT_FALSE(videos().IsReady("rewardedVideo")) << "one video at a time";
  // A frame of zero length updates the display without moving the clip on, so the countdown still
  // reads its full 5 seconds.
  app_->Frame(0.0f);
  EXPECT_TRUE(Active("AdVideo"));
  EXPECT_EQ(Text("AdRemaining"), "あと5秒");
  EXPECT_FLOAT_EQ(E("AdProgress")->slider()->value, 0.0f);
  EXPECT_EQ(E("AdProgress")->slider()->max_value, videos().clip_seconds());
  testing::RunFor(*app_, 2.5, 0.1f);
  // The countdown rounds up: with about 2.5 seconds left it reads 3.
  EXPECT_EQ(Text("AdRemaining"), "あと3秒");
  // The tolerance allows for one step of 0.1 more or less in the time that was run.
  EXPECT_NEAR(E("AdProgress")->slider()->value, 2.5f, 0.11f);
  EXPECT_TRUE(Active("AdSkip"));
  EXPECT_FALSE(Active("AdClose"));
  EXPECT_FALSE(Active("AdEndCard"));
  // The rain falls: a drop is somewhere else a moment later.
  const Vec2 before = E("AdRain/Drop1")->rect.pos;
  app_->Frame(0.1f);
  EXPECT_NE(E("AdRain/Drop1")->rect.pos, before);
  // With the single 0.1 step above, this brings the total to about 5.1 seconds, just past the end.
  // The progress must stop at the clip's length.
  testing::RunFor(*app_, 2.5, 0.1f);
  EXPECT_EQ(Text("AdRemaining"), "");
  EXPECT_FLOAT_EQ(E("AdProgress")->slider()->value, videos().clip_seconds());
  EXPECT_FALSE(Active("AdSkip"));
  EXPECT_TRUE(Active("AdClose"));
  EXPECT_TRUE(Active("AdEndCard"));
  EXPECT_TRUE(results_.empty()) << "the clip waits for its close control";
  testing::Tap(*app_, "AdClose");
  EXPECT_EQ(results_, std::vector<int>{2});
  EXPECT_FALSE(Active("AdVideo"));
  EXPECT_TRUE(videos().IsReady("rewardedVideo"));
}

TEST_F(VideoServiceTest, SkipGivesSkippedAndAShowingAskedForWhilePlayingFailsAlone) {
  Show();
  // Adding 100 tells the two callbacks apart: the refused showing reports 0 and is stored as 100,
  // while the skip of the first is stored as 1.
  videos().Show("rewardedVideo", [this](int result) { results_.push_back(100 + result); });
  // Settle uses frames of zero length, so the first clip is still at its beginning when the second
  // showing's failure is delivered.
  Settle();
  EXPECT_EQ(results_, std::vector<int>{100}) << "the second asks fails";
  EXPECT_TRUE(videos().showing());
  testing::Tap(*app_, "AdSkip");
  EXPECT_EQ(results_, (std::vector<int>{100, 1}));
  EXPECT_EQ(videos().plays(), 1);
}

TEST_F(VideoServiceTest, TheDefaultPlacementPlaysWithoutACallback) {
  videos().ShowDefault();
  EXPECT_TRUE(videos().showing());
  EXPECT_EQ(videos().last_placement(), "");
  // The extra 0.1 second takes the clip past its end, because the close control is offered only
  // then.
  testing::RunFor(*app_, videos().clip_seconds() + 0.1, 0.1f);
  testing::Tap(*app_, "AdClose");
  EXPECT_FALSE(videos().showing());
  videos().SetMode(VideoMode::NoStock);
  videos().ShowDefault();
  // There is no callback to report a failure, so showing() is what tells that nothing started.
  EXPECT_FALSE(videos().showing());
}

TEST_F(VideoServiceTest, AResultCallbackMayShowTheNextVideoAtOnce) {
  videos().Show("rewardedVideo", [this](int result) {
    results_.push_back(result);
    // This runs inside the first clip's callback. The service must have finished with that clip
    // before it calls back, or the new request would be refused as a second video. The callback
    // Show installs only records, so the chain ends there.
    Show();
  });
  testing::Tap(*app_, "AdSkip");
  EXPECT_EQ(results_, std::vector<int>{1});
  EXPECT_TRUE(videos().showing());
  EXPECT_TRUE(Active("AdSkip"));
  EXPECT_EQ(Text("AdRemaining"), "あと5秒") << "the second clip starts from its beginning";
  EXPECT_EQ(videos().plays(), 2);
}

TEST_F(VideoServiceTest, NotReadyOrFailingShowsAnswerFailedLaterAndNeverCoverTheScreen) {
  struct Case {
    VideoMode mode;
    bool initialize;
  };
  for (const Case& c : {Case{VideoMode::Fail, true}, Case{VideoMode::NoStock, true},
                        Case{VideoMode::Unsupported, true}, Case{VideoMode::Supported, false}}) {
    // Mode times two plus the flag gives each case its own number in the trace.
    SCOPED_TRACE(static_cast<int>(c.mode) * 2 + (c.initialize ? 1 : 0));
    // SetUp has already initialized the service, so each case starts from a new app. The last case
    // depends on this, as it tests a service that was never initialized.
    Open();
    app_->videos().SetMode(c.mode);
    if (c.initialize) videos().Initialize("game", false);
    results_.clear();
    Show();
    // Even when the outcome is already known, the callback waits for a later frame and does not
    // run inside Show.
    EXPECT_TRUE(results_.empty());
    EXPECT_FALSE(videos().showing());
    Settle();
    EXPECT_EQ(results_, std::vector<int>{0});
    EXPECT_EQ(videos().plays(), 0);
  }
}

TEST_F(VideoServiceTest, TheClipsControlsAreFoundByNameOnlyWhileTheyShow) {
  EXPECT_EQ(app_->engine().Find("AdSkip"), nullptr);
  ASSERT_NE(app_->engine().FindPath("AdSkip"), nullptr) << "a bare path finds it, shown or not";
  EXPECT_FALSE(app_->engine().FindPath("AdSkip")->ActiveInHierarchy());
  Show();
  // Find skips elements that are not active, while FindPath returns them too. Once the clip shows,
  // both must lead to the same element.
  EXPECT_EQ(app_->engine().Find("AdSkip"), app_->engine().FindPath("AdSkip"));
  EXPECT_TRUE(app_->engine().FindPath("AdSkip")->ActiveInHierarchy());
  // The screen's own elements still come first.
  EXPECT_EQ(app_->engine().Find("Start"), app_->engine().screen_root()->FindChildPath("Start"));
}

}  // namespace
}  // namespace ame

// Pictures a screen may show are made ready when it loads (or during the fade before it):
// opening the shop or the settings, a fairy appearing, the reload after a purchase or after
// the fairy is tapped, the move to the episode list and back resample no panel or popup on
// the compositor (a resample is what made such a frame
// long; only new rain streaks of a few hundred pixels each are made as they fall), and the
// GPU painter has a texture for each picture before it is first shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/script_runner.h"
#include "platform/render/sdl_renderer.h"
#include "support/test_app.h"

namespace ame {
namespace {

class ScreenPreparationRenderTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testing::TestAppOptions options;
    options.seed = 3;
    options.config.renderer = GetParam();
    app_ = testing::MakeTestApp(dir_.path(), options);
    ASSERT_NE(app_, nullptr);
    std::string error;
    renderer_ = testing::AttachOffscreenRenderer(*app_, &error);
    ASSERT_NE(renderer_, nullptr) << error;
    run_ = std::make_unique<ScriptRunner>(*app_, 1.0f / 60.0f);
    Line("store set NowShizuku float 100000");
    app_->Start();
    app_->Frame(1.0f / 60.0f);
    Line("tap Start");
    Line("frames 2");
    Line("settle");
    Line("wait 7");  // longer than a size unused is kept
  }
  void Line(const std::string& line) {
    const ScriptResult r = run_->RunText(line, line);
    ASSERT_TRUE(r.ok) << r.message;
  }
  // Pixels resampled on the compositor, textures made on the GPU painter.
  uint64_t Prepared() const {
    return renderer_->gpu() ? renderer_->gpu()->texture_count() : renderer_->pixels_resampled();
  }
  // What an event may still make: a handful of rain streaks on the compositor (a streak is
  // about 12 x 50 pixels; the smallest panel button 190 x 75), nothing on the GPU painter.
  uint64_t Allowed() const { return renderer_->gpu() ? 0 : 8 * 16 * 60; }

  testing::TempDir dir_;
  std::unique_ptr<GameApp> app_;
  SdlRenderer* renderer_ = nullptr;
  std::unique_ptr<ScriptRunner> run_;
};

TEST_P(ScreenPreparationRenderTest, PanelsFairiesAndReloadsFindTheirPicturesReady) {
  struct Step {
    const char* what;
    std::vector<std::string> lines;
  };
  const Step steps[] = {
      {"opening the shop", {"tap ShopOpen", "wait 1"}},
      {"a purchase and the reload after it", {"tap Shop/Botoru1", "wait 1"}},
      {"closing the shop", {"tap Shop/ShopClose", "wait 1"}},
      {"opening the settings", {"tap SettingOpen", "wait 1"}},
      {"closing the settings", {"tap Setting/SettingClose", "wait 1"}},
      {"a fairy appearing", {"wait 35", "expect handler Yousei yes"}},
      {"tapping the fairy (a reload)", {"tap-handler Yousei", "wait 1"}},
  };
  for (const Step& step : steps) {
    const uint64_t before = Prepared();
    for (const std::string& line : step.lines) Line(line);
    EXPECT_LE(Prepared() - before, Allowed()) << step.what;
  }
}

// The moves to the episode list and back begin with a fade of two seconds or more; the
// screen's pictures are made ready during it, so the frame that loads the screen makes
// none but the rain's streaks, whose sizes the rain picks as it starts. The stay on the
// list is longer than an unused size is kept, so that the way back finds the stage's
// backgrounds and panels gone unless they were prepared again.
TEST_P(ScreenPreparationRenderTest, TheEpisodeListAndTheWayBackArePreparedBeforeTheirLoad) {
  struct Move {
    const char* what;
    const char* stay;  // on the screen before the press
    const char* press;
    const char* screen;
    uint64_t streaks;  // rain streaks the load's frame may still make (their sizes come with the rain)
  };
  const Move moves[] = {
      {"the move to the episode list", "wait 0", "tap StoryButton", "Story", 8},
      // Past the keep time with the lead counted: pictures still kept at the press but
      // not at the load are kept for it.
      {"the way back after 3 s on the list", "wait 3", "tap-handler Backpade", "Ame", 26},
      {"the move to the episode list again", "wait 3", "tap StoryButton", "Story", 8},
      {"the way back after 7 s on the list", "wait 7", "tap-handler Backpade", "Ame", 26},
  };
  for (const Move& move : moves) {
    Line(move.stay);
    Line(move.press);
    uint64_t before = Prepared();
    int frames = 0;
    for (; app_->engine().screen_name() != move.screen && frames < 600; ++frames) {
      before = Prepared();
      Line("frames 1");
    }
    ASSERT_EQ(app_->engine().screen_name(), move.screen) << move.what;
    EXPECT_GT(frames, 60) << move.what << ": the load comes after a fade";
    const uint64_t allowed = renderer_->gpu() ? 0 : move.streaks * 16 * 60;
    EXPECT_LE(Prepared() - before, allowed) << move.what << ": made on the frame of the load";
  }
}

TEST_P(ScreenPreparationRenderTest, ANewWindowSizeResamplesOnTheCompositorOnly) {
  // The measure above sees a resample: a window of another size needs every picture anew
  // on the compositor, while the GPU painter keeps one texture per file whatever the size.
  const uint64_t before = Prepared();
  renderer_->SetWindowSize(600, 1000);
  Line("frames 1");
  if (renderer_->gpu()) {
    EXPECT_EQ(Prepared(), before);
  } else {
    EXPECT_GT(Prepared() - before, Allowed());
  }
}

INSTANTIATE_TEST_SUITE_P(Painters, ScreenPreparationRenderTest, ::testing::Values("software", "gpu"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace ame

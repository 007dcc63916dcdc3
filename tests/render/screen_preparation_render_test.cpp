// Pictures a screen may show are made ready when it loads: opening the shop or the
// settings, a fairy appearing, the reload after a purchase or after the fairy is tapped
// resample no panel or popup on the compositor (a resample is what made such a frame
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

// The renderer repaints only the rectangles that changed. Here every frame of real play on
// the shipped screens is also painted whole, and the two must agree to the pixel: a moved
// drop, a new label, a panel that opens or closes, a fade (the rain moving under it on the
// stage), a resized window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/sdl_renderer.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::Tap;
using testing::TempDir;

class ChangedRectRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    std::string error;
    renderer_ = testing::AttachOffscreenRenderer(*app_, &error);
    ASSERT_NE(renderer_, nullptr) << error;
    renderer_->set_verify_damage(true);
  }

  TempDir dir_;
  std::unique_ptr<GameApp> app_;
  SdlRenderer* renderer_ = nullptr;
};

TEST_F(ChangedRectRenderTest, RenderEveryFrameOfStageOneMatchesAWholeRepaint) {
  app_->engine().LoadScreen("Ame");
  RunFor(*app_, 2.0);  // the fade-in, then the rain alone
  EXPECT_EQ(renderer_->damage_mismatches(), 0);
  // Rain moving: only a small part of the window is painted again.
  EXPECT_GT(renderer_->painted_pixels(), 0);
  EXPECT_LT(renderer_->painted_pixels(), 540 * 960 / 3);

  Tap(*app_, "ShopOpen");
  RunFor(*app_, 0.5);
  Tap(*app_, "Shop/ShopClose");
  RunFor(*app_, 0.5);
  Tap(*app_, "SettingOpen");
  RunFor(*app_, 0.5);
  Tap(*app_, "Setting/SettingClose");
  RunFor(*app_, 3.0);  // the balance label counts up
  EXPECT_EQ(renderer_->damage_mismatches(), 0);

  renderer_->SetWindowSize(700, 900);
  RunFor(*app_, 0.5);
  renderer_->SetWindowSize(540, 960);
  RunFor(*app_, 0.5);
  EXPECT_EQ(renderer_->damage_mismatches(), 0);
}

TEST_F(ChangedRectRenderTest, RenderStageOneUnderItsBannersMatchesAWholeRepaint) {
  // From the title, as a player comes: the stage with its two banners, the rain falling
  // behind them. What changes behind a banner is neither painted nor sent, and every frame
  // still equals a whole repaint.
  app_->engine().LoadScreen("Title");
  RunFor(*app_, 0.5);
  Tap(*app_, "Start");
  RunFor(*app_, 4.0);
  ASSERT_EQ(app_->engine().screen_name(), "Ame");
  EXPECT_GT(renderer_->hidden_changes(), 0u);
  EXPECT_EQ(renderer_->damage_mismatches(), 0);
}

// The episode list fades in under a black veil: each frame of the fade is the list kept in
// a buffer with the veil blended over, and must equal the whole list painted under it.
TEST_F(ChangedRectRenderTest, RenderEveryFrameOfTheEpisodeListsFadeMatchesAWholeRepaint) {
  app_->engine().LoadScreen("Story");
  const uint64_t before = renderer_->veil_frames();
  RunFor(*app_, 0.5);
  EXPECT_GT(renderer_->veil_frames() - before, 25u) << "the fade's frames blend the kept list";
  RunFor(*app_, 1.5);  // past the end of the fade: the list alone
  EXPECT_EQ(renderer_->damage_mismatches(), 0);
  const uint64_t settled = renderer_->veil_frames();
  RunFor(*app_, 0.5);
  EXPECT_EQ(renderer_->veil_frames(), settled) << "a dimmer that stays still is painted as usual";
  EXPECT_EQ(renderer_->damage_mismatches(), 0);
}

TEST_F(ChangedRectRenderTest, RenderEveryFrameOfStageTwoAndTheNovelMatchesAWholeRepaint) {
  app_->engine().LoadScreen("G2");
  RunFor(*app_, 2.0);
  app_->engine().LoadScreen("Ame2");
  RunFor(*app_, 3.0);  // the line reveals character by character
  EXPECT_EQ(renderer_->damage_mismatches(), 0);
}

}  // namespace
}  // namespace ame

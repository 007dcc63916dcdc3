// Window events as the player makes them (a click or a touch, a drag, Space) reach the
// game through PointerInput, in the desktop window and on the browser's canvas alike.
#include <gtest/gtest.h>

#include "app/pointer_input.h"
#include "platform/engine/drawable.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;

class PointerInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = testing::MakeTestApp(dir_.path());
    ASSERT_NE(app_, nullptr);
    std::string error;
    renderer_ = testing::AttachOffscreenRenderer(*app_, &error);
    ASSERT_NE(renderer_, nullptr) << error;
  }

  // The window pixel over the layout point (x, y).
  SDL_Point WindowPoint(float x, float y) const {
    // Layout units are scaled and then shifted by the offset. The cast drops the fraction, so the
    // point can lie up to a pixel off, which the tolerance of the slider checks covers.
    const ScreenMapping m = renderer_->mapping();
    return {static_cast<int>(m.offset_x + x * m.scale), static_cast<int>(m.offset_y + y * m.scale)};
  }
  SDL_Point CentreOf(const std::string& path) {
    Element* e = app_->engine().FindPath(path);
    EXPECT_NE(e, nullptr) << path;
    const Box b = app_->engine().WorldBox(*e);
    return WindowPoint(b.x + b.w / 2, b.y + b.h / 2);
  }
  static SDL_Event Button(Uint32 type, SDL_Point p, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = p.x;
    e.button.y = p.y;
    return e;
  }
  static SDL_Event Motion(SDL_Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    return e;
  }

  // Declared before the app so that it is destroyed after it: members go in reverse order, and the
  // app was made on this folder.
  TempDir dir_;
  std::unique_ptr<GameApp> app_;
  SdlRenderer* renderer_ = nullptr;
};

TEST_F(PointerInputTest, ALeftPressStartsTheGameAndOtherButtonsDoNot) {
  app_->engine().LoadScreen("Title");
  app_->Frame(kDt);
  PointerInput input(app_->engine());
  const SDL_Point start = CentreOf("Start");
  // Handle returns true even for a button that does nothing: its result does not say whether the
  // event was used, and SDL_QUIT below is what gives false.
  EXPECT_TRUE(input.Handle(Button(SDL_MOUSEBUTTONDOWN, start, SDL_BUTTON_RIGHT)));
  app_->Frame(kDt);
  app_->Frame(kDt);
  EXPECT_EQ(app_->engine().screen_name(), "Title");
  EXPECT_TRUE(input.Handle(Button(SDL_MOUSEBUTTONDOWN, start)));
  app_->Frame(kDt);
  app_->Frame(kDt);
  EXPECT_NE(app_->engine().screen_name(), "Title");

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(input.Handle(quit));
}

TEST_F(PointerInputTest, ADragMovesTheSliderUntilTheButtonIsLetGo) {
  app_->engine().LoadScreen("Ame");
  app_->Frame(kDt);
  Element* open = app_->engine().FindPath("SettingOpen");
  ASSERT_NE(open, nullptr);
  app_->engine().Press(open);
  // All the points below come from a box measured once, so the press must have had its effect and
  // the slider must be in place before that.
  testing::RunFor(*app_, 1.0);
  Element* slider = app_->engine().FindPath("Setting/BGMSlider");
  ASSERT_NE(slider, nullptr);
  const Box b = app_->engine().WorldBox(*slider);
  const float y = b.y + b.h / 2;

  PointerInput input(app_->engine());
  // The press lands at the middle, so a value near a quarter afterwards can only come from the
  // motion and not from the press.
  input.Handle(Button(SDL_MOUSEBUTTONDOWN, WindowPoint(b.x + b.w * 0.5f, y)));
  app_->Frame(kDt);
  input.Handle(Motion(WindowPoint(b.x + b.w * 0.25f, y)));
  app_->Frame(kDt);
  const float min = slider->slider()->min_value, max = slider->slider()->max_value;
  EXPECT_NEAR(slider->slider()->value, min + 0.25f * (max - min), 0.05f * (max - min));

  input.Handle(Button(SDL_MOUSEBUTTONUP, WindowPoint(b.x + b.w * 0.25f, y)));
  // If motion still counted after the release, the value would go to about 0.9 of the range, far
  // outside the tolerance of 0.05 around 0.25.
  input.Handle(Motion(WindowPoint(b.x + b.w * 0.9f, y)));
  app_->Frame(kDt);
  EXPECT_NEAR(slider->slider()->value, min + 0.25f * (max - min), 0.05f * (max - min));
}

}  // namespace
}  // namespace ame

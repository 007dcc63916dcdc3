// おはなし answers at once: in the frame of the press the screen starts to darken under a
// short line, while the move to the episode list keeps its two seconds.
#include <gtest/gtest.h>

#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(StoryButtonTest, ThePressDarkensTheScreenAtOnceAndTheListStillOpensAfterTwoSeconds) {
  testing::TempDir dir;
  auto app = testing::MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  app->engine().LoadScreen("Ame");
  app->Frame(kDt);
  ASSERT_EQ(app->engine().screen_name(), "Ame");
  testing::KeepMusicLooping(*app);
  ASSERT_FALSE(testing::IsShown(*app, "StoryFade"));

  Element* button = testing::FindElement(*app, "Menu/StoryButton");
  ASSERT_NE(button, nullptr);
  const Box b = app->engine().WorldBox(*button);
  app->engine().PressAt({b.x + b.w / 2, b.y + b.h / 2});
  app->Frame(kDt);
  ASSERT_TRUE(testing::IsShown(*app, "StoryFade")) << "shown in the frame of the press";
  EXPECT_EQ(testing::LabelText(*app, "StoryFade/Text"), "おはなしへ…");
  Element* fade = testing::FindElement(*app, "StoryFade");
  const float first = fade->drawable()->color.a;
  EXPECT_LT(first, 0.1f);

  testing::RunFor(*app, 1.0);
  EXPECT_EQ(app->engine().screen_name(), "Ame");
  EXPECT_NEAR(fade->drawable()->color.a, 0.5f, 0.05f) << "darkening evenly over the two seconds";
  testing::RunFor(*app, 0.9);
  EXPECT_EQ(app->engine().screen_name(), "Ame");
  EXPECT_GT(fade->drawable()->color.a, 0.9f);
  testing::RunFor(*app, 0.2);
  EXPECT_EQ(app->engine().screen_name(), "Story");
}

}  // namespace
}  // namespace ame

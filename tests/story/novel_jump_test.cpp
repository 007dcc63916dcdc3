// What the Space key ("Jump") does in the novel, as the README tells the player: on an
// episode's opening it skips nothing, but fades the screen back to black, which stays
// until the first line loads.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "platform/engine/drawable.h"
#include "platform/engine/element.h"
#include "support/test_app.h"

namespace ame {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(NovelJumpTest, SpaceOnAnEpisodesOpeningTurnsItBlackUntilTheFirstLine) {
  testing::TempDir dir;
  auto app = testing::MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  app->state().StorySelect.StoryP = 1;
  app->state().NovelMode.Index = 0;
  app->engine().LoadScreen("Ame2");
  app->Frame(kDt);
  ASSERT_EQ(app->engine().screen_name(), "Ame2");
  testing::KeepMusicLooping(*app);
  testing::RunFor(*app, 0.5);
  Element* fade = testing::FindElement(*app, "FadeStart");
  ASSERT_NE(fade, nullptr);
  EXPECT_LT(fade->drawable()->color.a, 1.0f) << "the opening is clearing";

  app->engine().PressJump();
  app->Frame(kDt);
  testing::RunFor(*app, 2.1);
  EXPECT_GE(fade->drawable()->color.a, 1.0f) << "faded back to black, nothing skipped";
  testing::RunFor(*app, 1.2);
  EXPECT_GE(fade->drawable()->color.a, 1.0f) << "still black";
  EXPECT_EQ(app->state().NovelMode.Index, 0) << "the opening keeps its four seconds";
  testing::RunFor(*app, 0.3);
  EXPECT_EQ(app->state().NovelMode.Index, 1);
  EXPECT_FALSE(testing::IsShown(*app, "FadeStart")) << "the first line shows";
}

// The text window is the novel's panel: a press on it still reaches the next-page control
// drawn over the whole screen, and completes the running line.
TEST(NovelJumpTest, APressOnTheTextWindowGoesOnWithTheLine) {
  testing::TempDir dir;
  auto app = testing::MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  app->state().StorySelect.StoryP = 1;
  app->state().NovelMode.Index = 3;
  app->engine().LoadScreen("Ame2");
  app->Frame(kDt);
  ASSERT_EQ(app->engine().screen_name(), "Ame2");
  Element* window = testing::FindElement(*app, "AllText");
  ASSERT_TRUE(window->blocks_taps);
  TextLabel* line = testing::FindElement(*app, "AllText/qLabel")->label();
  ASSERT_GE(line->visible_count, 0) << "the line is being revealed";
  ASSERT_LT(line->visible_count, line->Utf16Length());
  const Box b = app->engine().WorldBox(*window);
  app->engine().PressAt({b.x + b.w / 2, b.y + b.h / 2});
  app->Frame(kDt);
  EXPECT_TRUE(line->visible_count < 0 || line->visible_count >= line->Utf16Length())
      << "the line is complete, shown " << line->visible_count;
  EXPECT_EQ(app->state().NovelMode.Index, 3);
}

}  // namespace
}  // namespace ame

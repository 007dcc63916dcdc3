// Stage one's ランキング control: one press sends the play time to the real ranking server
// and opens that server's leaderboard page in the browser.
#include <gtest/gtest.h>

#include "core/keys.h"
#include "platform/engine/element.h"
#include "ranking/ranking_game_support.h"
#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

// Drives the whole path from a press to both of its effects. The game is built on the live
// server's endpoint, so the record the server holds and the page the recording browser was asked
// for are checked against the same address.
TEST(RankingButtonTest, ThePressSendsThePlayTimeAndOpensTheServersLeaderboard) {
  LiveRankingServer server;
  ASSERT_TRUE(server.started());
  TempDir save;
  std::unique_ptr<GameApp> app = MakeRankingGame(save.path(), server.endpoint(), kTestRankingKey);
  ASSERT_NE(app, nullptr);
  app->engine().LoadScreen("Ame");
  app->Frame(1.0f / 60.0f);
  ASSERT_EQ(app->engine().screen_name(), "Ame");
  KeepMusicLooping(*app);
  Write(app->store(), keys::Zikan, 321);
  app->store().Save();

  Element* button = FindElement(*app, "Menu/RankingButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(LabelText(*app, "Menu/RankingButton/Label"), "ランキング");
  // PressAt takes a point, so the middle of the button's world box is used, which stays inside it
  // wherever the layout puts it.
  const Box b = app->engine().WorldBox(*button);
  app->engine().PressAt({b.x + b.w / 2, b.y + b.h / 2});
  // PumpUntilAnswered returns after a single frame when nothing is pending, so the press gets a
  // frame of its own first.
  app->Frame(1.0f / 60.0f);
  ASSERT_TRUE(PumpUntilAnswered(*app));

  ASSERT_FALSE(StoredId(*app).empty()) << "the send created this device's record";
  EXPECT_EQ(server.storage().Get(StoredId(*app)), 321);
  ASSERT_NE(app->recording_browser(), nullptr);
  // Comparing the whole list also fails if the page was opened twice.
  EXPECT_EQ(app->recording_browser()->opened, std::vector<std::string>{server.endpoint() + "/"});
  EXPECT_EQ(app->engine().screen_name(), "Ame");
}

}  // namespace
}  // namespace ame::testing

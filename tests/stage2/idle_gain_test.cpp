// Idle drops on both stages at large balances: a minute at one drop per second adds sixty
// drops whatever the balance, although the store keeps balances as 32-bit floats (whose
// step above a million is larger than one frame's gain).
#include <gtest/gtest.h>

#include "core/keys.h"
#include "support/test_app.h"

namespace ame {
namespace {

using testing::MakeTestApp;
using testing::RunFor;
using testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;

struct IdleCase {
  const char* name;
  const char* screen;
  const char* balance_key;
  const char* bottle_key;
  float start;
  int bottle;
};

const IdleCase kCases[] = {
    {"StageOneAtSixHundredThousand", "Ame", "NowShizuku", "Botoru", 600000.0f, 9999999},
    {"StageOneNearItsLargestBottle", "Ame", "NowShizuku", "Botoru", 99000.0f, 99999},
    {"StageTwoAtThreeHundredThousand", "G2", "NowShizuku2", "Botoru2", 300000.0f, 500000},
    {"StageTwoAtSixHundredThousand", "G2", "NowShizuku2", "Botoru2", 600000.0f, 9999999},
    {"StageTwoNearItsLargestBottle", "G2", "NowShizuku2", "Botoru2", 9990000.0f, 9999999},
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleGainTest : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleGainTest, AMinuteAtOneDropASecondAddsSixty) {
  const IdleCase& c = GetParam();
  TempDir dir;
  std::unique_ptr<GameApp> app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  app->store().SetFloat(c.balance_key, c.start);
  app->store().SetInt(c.bottle_key, c.bottle);
  app->store().Save();

  app->engine().LoadScreen(c.screen);
  app->Frame(kDt);  // set-up and first tick: one frame's gain
  ASSERT_EQ(app->engine().screen_name(), c.screen);
  testing::KeepMusicLooping(*app);
  RunFor(*app, 60.0);
  // Bring the save period due, so that the store holds the balance of this very frame.
  app->state().Ame.PlusShizukuTime = 0.0f;
  app->state().G2.PlusShizukuTime = 0.0f;
  app->Frame(kDt);
  ASSERT_EQ(app->engine().screen_name(), c.screen) << "nothing else may have happened in that minute";

  const double expected = static_cast<double>(c.start) + 60.0 + 2.0 * kDt;
  EXPECT_NEAR(app->store().GetFloat(c.balance_key, -1.0f), expected, 0.25);

  // The next process reads the same balance back and goes on from there.
  const float stored = app->store().GetFloat(c.balance_key, -1.0f);
  app.reset();
  app = MakeTestApp(dir.path());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->store().GetFloat(c.balance_key, -1.0f), stored);
}

INSTANTIATE_TEST_SUITE_P(Balances, IdleGainTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IdleCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ame
